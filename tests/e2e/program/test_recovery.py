"""A lost page or window never leaves the program unable to capture: its web process killed while idle
or during a capture, an overlay closed or destroyed from outside during a capture, a web process that
stops answering so the page never shows. Each ends the capture under way with an Error that names
the cause, fresh overlays come back, and the next trigger shows a capture. Escape ends a capture
shown over a page that has not loaded. A web process that cannot start at all is tried again ever
more slowly, never at once and over and over."""
import os
import re
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import faults, fixtures  # noqa: E402
from lib.resident import ANY_PATH, PRELOADED, READY, REFUSED, end_capture, start_capture  # noqa: E402
from lib.tray import embedded_icon, pick_menu_entry  # noqa: E402
from lib.x_session import wait_until  # noqa: E402


def lost(cause, outcome):
    return r"\[ERROR\] overlay: overlay-0 perdido \(%s\); %s$" % (cause, outcome)


class Recovery(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls)
        cls.program = fixtures.resident(cls, cls.x, fixtures.user_home(cls))

    def setUp(self):
        self.assertTrue(self.program.alive(), self.program.describe())
        self.start = self.program.mark()

    def tearDown(self):
        self.assertEqual(self.program.logs_since(self.start, REFUSED), [], "a trigger was turned away")

    # ---------------------------------------------------------------- helpers

    def overlay_window(self):
        """The shown capture's window: the one with the keyboard focus."""
        return int(self.x.run("xdotool", "getwindowfocus").strip())

    def idle_overlay(self):
        """The screen-sized window that waits for the next capture."""
        windows = [w for w, line, x, y, width, height in self.x.child_windows()
                   if '("vistrel"' in line and (x, y, width, height) == (0, 0, self.x.width, self.x.height)]
        self.assertEqual(len(windows), 1, self.x.run("xwininfo", "-root", "-children"))
        return windows[0]

    def expect_fresh_overlay_then_capture(self, *records):
        """The records come (in any order), a fresh overlay is made and waits, and the next trigger
        shows a capture, which Escape ends."""
        self.program.wait_for_logs(*records)
        self.program.wait_for_logs(PRELOADED, READY)
        start_capture(self.x, self.program)
        end_capture(self.x, self.program)

    # ---------------------------------------------------------------- cases

    def test_web_process_killed_while_idle(self):
        faults.kill_web_processes(self.program)
        self.expect_fresh_overlay_then_capture(lost(r"processo web \S.*", "overlays recriados"))

    def test_web_process_killed_during_a_capture(self):
        start_capture(self.x, self.program)
        faults.kill_web_processes(self.program)
        self.expect_fresh_overlay_then_capture(lost(r"processo web \S.*", "captura encerrada"))

    def test_overlay_closed_from_outside_during_a_capture(self):
        start_capture(self.x, self.program)
        window = self.overlay_window()
        faults.request_close(self.x, window)
        self.expect_fresh_overlay_then_capture(lost("janela fechada de fora", "captura encerrada"))
        self.assertFalse(self.x.window_exists(window))

    def test_overlay_destroyed_from_outside_during_a_capture(self):
        start_capture(self.x, self.program)
        faults.destroy_window(self.x, self.overlay_window())
        self.expect_fresh_overlay_then_capture(lost("janela destruída de fora", "captura encerrada"))

    def test_page_that_never_shows_ends_the_capture(self):
        # A web process that stops answering: the page gets its meta but cannot draw it.
        stopped = faults.signal_web_processes(self.program, signal.SIGSTOP)
        try:
            launch = self.program.second_launch()
            self.assertEqual(launch.returncode, 0, launch.stderr)
            self.program.wait_for_log(ANY_PATH)
            self.program.wait_for_log(r"\[ERROR\] overlay: overlay-0 não apareceu em \d+ s; captura encerrada$")
        finally:
            for pid in stopped:
                os.kill(pid, signal.SIGCONT)
        self.expect_fresh_overlay_then_capture()

    def test_escape_ends_a_capture_whose_page_has_not_loaded(self):
        # A web process that stops answering while the next overlay's page loads in it: the
        # capture shows beneath that page all the same, and Escape still ends it.
        stopped = faults.signal_web_processes(self.program, signal.SIGSTOP)
        try:
            faults.request_close(self.x, self.idle_overlay())
            self.program.wait_for_log(lost("janela fechada de fora", "overlays recriados"))
            self.program.wait_for_log(PRELOADED)
            loading = self.idle_overlay()
            launch = self.program.second_launch()
            self.assertEqual(launch.returncode, 0, launch.stderr)
            self.program.wait_for_log(r"do_start_capture: adopted path — 0 overlay\(s\) pronto\(s\), 1 carregando$")
            wait_until(lambda: self.overlay_window() == loading, "the capture to take the keys")
            self.x.run("xdotool", "key", "Escape")
            self.program.wait_for_log(r"\[INFO\] overlay overlay-0: Escape antes de a página estar pronta; "
                                      r"captura cancelada$")
            self.assertFalse(self.x.window_exists(loading))
        finally:
            for pid in stopped:
                os.kill(pid, signal.SIGCONT)
        self.expect_fresh_overlay_then_capture()


class WebProcessThatCannotStart(unittest.TestCase):
    RETRY = r"\[WARN\] processo web falhou ao iniciar; nova tentativa em (\d+) s$"
    SETTINGS_ENTRY = 1  # "Configurações", after "Capturar Tela"

    def test_is_tried_again_after_a_wait_that_doubles(self):
        # Without a graphics driver to load, every web process ends as it starts.
        x = fixtures.x_session(self)
        panel = x.start_tray()
        program = fixtures.program(self, x, fixtures.user_home(self),
                                   extra_env={"LIBGL_DRIVERS_PATH": os.path.join(x.folder, "no-drivers")})
        program.wait_for_log(self.RETRY.replace(r"(\d+)", "1"))
        first_retry = program.cursor  # just past the first retry
        # A window the user opens meanwhile starts a process of its own; it is closed, not
        # opened again and again, and does not cut the wait short. On a busy machine the next
        # retry may come before the window is even asked for: the retries are looked for from
        # the first one on, not after the window's record.
        pick_menu_entry(x, embedded_icon(x, panel, "vistrel"), self.SETTINGS_ENTRY)
        program.wait_for_log(r"\[ERROR\] config: página perdida \(processo web [^)]*\); janela fechada$")
        for wait in (2, 4):  # the fourth failure comes some 7 s after the first
            program.wait_for_log(self.RETRY.replace(r"(\d+)", str(wait)), since=first_retry)
        self.assertTrue(program.alive(), program.describe())
        waits = [int(re.search(self.RETRY, line).group(1)) for line in program.logs_since(0, self.RETRY)]
        self.assertEqual(waits[:3], [1, 2, 4])
        self.assertLessEqual(len(waits), 4, program.describe())
        self.assertEqual(len(program.logs_since(0, r"config: página perdida")), 1, program.describe())
        # The overlay's page waits for a process that serves it rather than start one of its own,
        # and is not made again over and over.
        self.assertLessEqual(len(program.logs_since(0, r"overlay-0 perdido")), 1, program.describe())
        self.assertEqual(program.logs_since(0, r"overlays recriados"), [], program.describe())


if __name__ == "__main__":
    unittest.main()
