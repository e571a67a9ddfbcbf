"""Two monitors: a capture shows one overlay on each, in its monitor's place, and each shows its own
monitor's pixels (the two differ in width, so a meta sent to the wrong page would show)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import fixtures, overlay  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

WIDTH, HEIGHT = 1280, 800
MONITORS = ((0, 0, 632, 800), (632, 0, 648, 800))  # x, y, width, height, in the order XRandR lists them
LABELS = ("overlay-0", "overlay-1")
READY = r"overlay_ready: {} pronto e aguardando captura$"


def each(pattern):
    """The pattern once for every overlay label."""
    return [pattern.format(label) for label in LABELS]


class TwoMonitors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.x.set_monitors(MONITORS)
        cls.desktop = cls.x.show_picture()
        cls.program = fixtures.program(cls, cls.x, fixtures.user_home(cls))
        cls.program.wait_for_logs(*each(READY))

    def test_each_overlay_shows_its_own_monitor(self):
        for (x, y, width, height), label in zip(MONITORS, LABELS):
            with self.subTest(label):
                start = self.program.mark()
                launch = self.program.second_launch()
                self.assertEqual(launch.returncode, 0, launch.stderr)
                self.program.wait_for_log(r"do_start_capture: fast path — 2 overlay\(s\) pré-carregado\(s\)$")
                self.program.wait_for_logs(*each(r"show_overlay: {}$"))
                last = self.program.logs_since(start, r"show_overlay: ")[-1].rsplit(" ", 1)[1]
                overlay.wait_for_input(self.x, MONITORS[LABELS.index(last)])  # the other one came first
                shown = {tuple(place) for window, line, *place in self.x.child_windows()
                         if '("vistrel"' in line and self.x.is_viewable(window)}
                self.assertLessEqual(set(MONITORS), shown, "the overlays do not cover one monitor each")

                selection = (x + 100, y + 200, x + 400, y + 450)
                overlay.drag_select(self.x, *selection)
                inner = (selection[0] + 4, selection[1] + 4, selection[2] - 40, selection[3] - 40)
                wait_until(lambda: self.x.screen_pixels(inner[0], inner[1], inner[2] - inner[0], inner[3] - inner[1])
                           == overlay.crop(self.desktop, WIDTH, *inner), "the selection to show the capture")
                overlay.click_action(self.x, selection, "copy")
                copied = overlay.wait_for_clipboard_image(self.x, 300, 250)
                self.assertTrue(copied == overlay.crop(self.desktop, WIDTH, *selection),
                                "the copied image differs from the screen")
                # One copy ends the capture on both monitors.
                self.program.wait_for_logs(*each(r"preload: overlay {} criado$"), *each(READY))


if __name__ == "__main__":
    unittest.main()
