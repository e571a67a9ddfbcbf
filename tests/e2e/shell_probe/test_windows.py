"""Window options and operations, read back from outside with X tools."""
import json
import os
import subprocess
import unittest

from harness import ProbeSession, Probe, XSession, wait_until, window_id

INPUT_SHAPE = os.environ.get("VISTREL_X_INPUT_SHAPE", "")

OVERLAY_LIKE = dict(position=[50, 60], size=[300, 200], decorations=False, always_on_top=True,
                    skip_taskbar=True, resizable=False, focused=False, focusable=False,
                    minimizable=False, maximizable=False, shadow=False)


class Windows(ProbeSession):
    def open(self, label, page="probe.html", **options):
        result = self.probe.order("open", label=label, page=page, title="probe-" + label, **options)
        self.assertTrue(result["ok"], result)
        return window_id(self.xvfb, "probe-" + label)

    def xprop(self, window, name):
        return self.xvfb.run("xprop", "-id", window, name)

    def map_state(self, window):
        info = self.xvfb.run("xwininfo", "-id", window)
        return next(line.split(":")[1].strip() for line in info.splitlines() if "Map State" in line)

    def input_shape(self, window):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        return json.loads(subprocess.run([INPUT_SHAPE, window], env=env, capture_output=True, text=True,
                                         check=True).stdout)

    def test_creation_options_are_applied(self):
        plain = self.open("plain", size=[320, 240])
        overlay = self.open("overlay", **OVERLAY_LIKE)
        wait_until(lambda: self.map_state(overlay) == "IsViewable")
        cases = [
            # (window, property, text expected in it, expected present)
            (overlay, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", True),
            (overlay, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", True),
            (overlay, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER", True),
            (overlay, "_MOTIF_WM_HINTS", "= 0x3, 0x19, 0x0", True),  # all functions but min/max; no decorations
            (overlay, "WM_HINTS", "accepts input or input focus: False", True),
            (overlay, "WM_NORMAL_HINTS", "program specified maximum size: 300 by 200", True),
            (overlay, "_NET_WM_USER_TIME", "= 0", True),  # not focused when it appears
            (overlay, "_NET_WM_ICON", "Icon (16 x 16)", True),
            (plain, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", False),
            (plain, "_NET_WM_STATE", "SKIP_TASKBAR", False),
            (plain, "_MOTIF_WM_HINTS", "0x0, 0x0", False),
            (plain, "WM_HINTS", "accepts input or input focus: True", True),
            (plain, "WM_NORMAL_HINTS", "maximum size", False),
            (plain, "WM_NAME", '"probe-plain"', True),
            (plain, "_NET_WM_USER_TIME", "= 0", False),
        ]
        for window, name, text, present in cases:
            with self.subTest(window=window, property=name, text=text):
                value = self.xprop(window, name)
                self.assertEqual(text in value, present, value)
        geometry = self.xvfb.run("xwininfo", "-id", overlay)
        for line in ("Absolute upper-left X:  50", "Absolute upper-left Y:  60", "Width: 300", "Height: 200"):
            self.assertIn(line, geometry)
        self.assertIn("Width: 320", self.xvfb.run("xwininfo", "-id", plain))

    def test_click_through_empties_and_restores_the_input_shape(self):
        window = self.open("shape", size=[300, 200])
        self.assertEqual(self.input_shape(window), [[0, 0, 300, 200]])
        self.assertTrue(self.probe.order("click_through", label="shape", on=True)["ok"])
        self.assertEqual(self.input_shape(window), [])
        self.assertTrue(self.probe.order("click_through", label="shape", on=False)["ok"])
        self.assertEqual(self.input_shape(window), [[0, 0, 300, 200]])

    def test_page_of_a_granted_window_switches_click_through(self):
        result = self.probe.order("open", label="ignorer", page="probe.html?s=ignore", title="probe-ignorer",
                                  size=[200, 100])
        self.assertTrue(result["ok"], result)
        self.probe.report("ignorer", "ignoring")
        self.assertEqual(self.input_shape(window_id(self.xvfb, "probe-ignorer")), [])

    def test_page_hides_shows_and_focuses_its_own_window(self):
        window = self.open("self-toggling", page="probe.html?s=toggle")
        self.probe.report("self-toggling", "hidden")
        wait_until(lambda: self.map_state(window) == "IsUnMapped")
        self.probe.release("self-toggling")
        self.probe.report("self-toggling", "shown")
        wait_until(lambda: self.map_state(window) == "IsViewable")
        focused = self.xvfb.run("xdotool", "getwindowfocus")
        self.assertEqual(int(focused), int(window))

    def test_transparent_window_waits_to_be_shown_without_a_compositor(self):
        for label, reveal in (("glass-1", ("show", {})), ("glass-2", ("click_through", {"on": False})),
                              ("glass-3", ("focus", {}))):
            with self.subTest(reveal=reveal[0]):
                window = self.open(label, transparent=True, size=[100, 100])
                self.probe.order("click_through", label=label, on=True)
                self.assertEqual(self.map_state(window), "IsUnMapped")
                self.assertTrue(self.probe.order(reveal[0], label=label, **reveal[1])["ok"])
                wait_until(lambda: self.map_state(window) == "IsViewable")

    def test_show_hide_and_close(self):
        window = self.open("toggled", visible=False)
        self.assertEqual(self.map_state(window), "IsUnMapped")
        self.probe.order("show", label="toggled")
        wait_until(lambda: self.map_state(window) == "IsViewable")
        self.probe.order("hide", label="toggled")
        wait_until(lambda: self.map_state(window) == "IsUnMapped")
        self.assertTrue(self.probe.order("close", label="toggled")["ok"])
        self.assertFalse(self.probe.order("exists", label="toggled")["value"])
        for op in ("show", "hide", "focus", "close"):
            result = self.probe.order(op, label="toggled")
            self.assertFalse(result["ok"], op)
            self.assertIn("toggled", result["error"])

    def test_orders_run_off_the_main_thread_and_get_their_results(self):
        self.assertFalse(self.probe.order("on_main_thread")["value"])
        self.open("twin")
        again = self.probe.order("open", label="twin", page="probe.html")
        self.assertFalse(again["ok"])
        self.assertIn("twin", again["error"])
        self.assertIn("twin", self.probe.order("labels")["value"])


class LastWindow(unittest.TestCase):
    def test_closing_the_last_window_asks_to_exit_without_a_code_and_an_exit_code_ends_the_loop(self):
        xvfb = XSession()
        probe = Probe(xvfb.display)
        try:
            probe.wait_ready()
            for label in ("first", "second"):
                self.assertTrue(probe.order("open", label=label, page="probe.html")["ok"])
            probe.order("close", label="first")
            probe.drain()
            self.assertFalse([m for m in probe.seen if m["kind"] == "exit-requested"])
            probe.order("close", label="second")
            self.assertIsNone(probe.wait_for(lambda m: m["kind"] == "exit-requested")["code"])
            # The handler prevented that exit: the program goes on.
            self.assertEqual(probe.order("labels")["value"], [])
            probe.order("exit", code=7)
            self.assertEqual(probe.process.wait(timeout=20), 7)
        finally:
            probe.stop()
            xvfb.close()


if __name__ == "__main__":
    unittest.main()
