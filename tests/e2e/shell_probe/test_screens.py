"""Monitors as XRandR lists them, and captured pixels equal to what X holds."""
import os
import tempfile
import unittest

from harness import ProbeSession, Probe, XSession


class Screens(ProbeSession):
    @classmethod
    def prepare_screen(cls, xvfb):
        xvfb.run("xrandr", "--setmonitor", "left", "632/170x800/212+0+0", "none")
        xvfb.run("xrandr", "--setmonitor", "right", "648/170x800/212+632+0", "none")
        # A pattern with edges and two colours, so an offset or a channel swap shows.
        xvfb.run("xsetroot", "-mod", "7", "5", "-fg", "#ff8010", "-bg", "#1040c0")

    def test_monitors_in_system_order(self):
        listed = self.xvfb.run("xrandr", "--listmonitors").splitlines()[1:]
        names = [line.split()[1].lstrip("+*") for line in listed]
        monitors = self.probe.order("monitors")["value"]
        self.assertEqual([m["name"] for m in monitors], names)
        left, right = monitors[0], monitors[1]
        self.assertEqual((left["x"], left["y"], left["width"], left["height"]), (0, 0, 632, 800))
        self.assertEqual((right["x"], right["y"], right["width"], right["height"]), (632, 0, 648, 800))
        self.assertTrue(all(m["scale_factor"] == 1.0 for m in monitors))
        # The server names no primary monitor: the first one counts as primary, and only it.
        self.assertEqual([m["primary"] for m in monitors], [True] + [False] * (len(monitors) - 1))

    def test_capture_equals_the_screen_pixels(self):
        for index, (x, width) in enumerate(((0, 632), (632, 648))):
            with self.subTest(monitor=index), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "capture.rgba")
                result = self.probe.order("capture", index=index, file=path)
                self.assertTrue(result["ok"], result)
                self.assertEqual(result["value"], {"width": width, "height": 800})
                with open(path, "rb") as captured:
                    pixels = captured.read()
                self.assertEqual(len(pixels), width * 800 * 4)
                self.assertEqual(set(pixels[3::4]), {255})
                self.assertTrue(pixels == self.xvfb.screen_pixels(x, 0, width, 800),
                                "captured pixels differ from the screen")
                if index == 1:  # the pattern does not repeat at this offset: a wrong origin would show
                    self.assertFalse(pixels == self.xvfb.screen_pixels(0, 0, 648, 800), "monitor position ignored")


class NamedPrimaryMonitor(unittest.TestCase):
    def test_the_named_primary_is_the_only_primary(self):
        xvfb = XSession("1280x800")
        self.addCleanup(xvfb.close)
        xvfb.run("xrandr", "--setmonitor", "left", "632/170x800/212+0+0", "none")
        xvfb.run("xrandr", "--setmonitor", "*right", "648/170x800/212+632+0", "none")
        probe = Probe(xvfb.display)
        self.addCleanup(probe.stop)
        probe.wait_ready()
        monitors = probe.order("monitors")["value"]
        self.assertEqual([m["name"] for m in monitors if m["primary"]], ["right"])


if __name__ == "__main__":
    unittest.main()
