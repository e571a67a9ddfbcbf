"""Two monitors on a desktop scaled by 2 (GDK_SCALE=2): each overlay covers exactly its own
monitor, read back in device pixels with xwininfo, the second one included (the desktop places
windows in logical units, half the device pixels), and the window that takes the keyboard is one
of them, on screen; the badge of a copy sits at the primary monitor's lower right corner. The
monitors sit at non-zero origins."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import badge, fixtures, overlay  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

WIDTH, HEIGHT = 2560, 1000
MONITORS = ((0, 200, 1280, 800), (1280, 0, 1280, 1000))  # x, y, width, height, in the order XRandR lists them
LABELS = ("overlay-0", "overlay-1")
READY = r"overlay_ready: {} pronto e aguardando captura$"


class TwoScaledMonitors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.x.set_monitors(MONITORS)
        cls.program = fixtures.program(cls, cls.x, fixtures.user_home(cls), extra_env={"GDK_SCALE": "2"})
        cls.program.wait_for_logs(*[READY.format(label) for label in LABELS])

    def window_places(self):
        return {tuple(place) for window, line, *place in self.x.child_windows()
                if '("vistrel"' in line and self.x.is_viewable(window)}

    def test_each_overlay_covers_its_own_monitor(self):
        launch = self.program.second_launch()
        self.assertEqual(launch.returncode, 0, launch.stderr)
        self.program.wait_for_logs(*[r"show_overlay: {}$".format(label) for label in LABELS])
        wait_until(lambda: set(MONITORS) <= self.window_places(), "an overlay on each monitor, in its place")
        wait_until(lambda: overlay.focused_place(self.x) in MONITORS, "an overlay on screen to take the keyboard")
        self.assertLessEqual(self.window_places(), set(MONITORS), "an overlay lies elsewhere")

        # A copy from the monitor that has the keyboard; its badge sits at the lower right corner of
        # the primary (first) monitor, 16 logical units in from its right and 56 up from its bottom
        # (its window placed in logical units: half the device pixels).
        x, y, width, height = overlay.focused_place(self.x)
        overlay.drag_select(self.x, x + 100, y + 100, x + 500, y + 400)
        self.x.run("xdotool", "key", "ctrl+c")
        left, top, width, height = MONITORS[0]
        place = tuple(2 * value for value in badge.window((left + width) // 2, (top + height) // 2))
        wait_until(lambda: place in self.window_places(), "the badge at %r" % (place,))
        self.program.wait_for_logs(*[READY.format(label) for label in LABELS])


if __name__ == "__main__":
    unittest.main()
