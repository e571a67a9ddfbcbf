"""The status badge on a desktop without a compositing manager: it appears at once, and where
its page is transparent (around its rounded box) the desktop beneath shows instead of black."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import badge, fixtures, overlay  # noqa: E402
from lib.resident import start_capture, write_settings  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

WIDTH, HEIGHT = 1024, 768
SELECTION = (200, 150, 520, 390)
BADGE = badge.window(WIDTH, HEIGHT)


class BadgeWithoutCompositor(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.desktop = cls.session.show_picture()
        cls.home = fixtures.user_home(cls)
        write_settings(cls.home, showNotification=False)
        cls.program = fixtures.resident(cls, cls.session, cls.home)

    def badge_windows(self):
        return [window for window, line, *place in self.session.child_windows()
                if '("vistrel"' in line and tuple(place) == BADGE and self.session.is_viewable(window)]

    def test_badge_shows_over_the_desktop(self):
        start_capture(self.session, self.program)
        overlay.drag_select(self.session, *SELECTION)
        overlay.click_action(self.session, SELECTION, "copy")
        wait_until(self.badge_windows, "the badge to be on screen")

        x, y = BADGE[0] + badge.BOX[0], BADGE[1] + badge.BOX[1]
        # Inside the box, left of the spinner: the badge's own dark background.
        wait_until(lambda: max(self.session.screen_pixels(x + 8, y + 16, 1, 1)[:3]) < 60,
                   "the badge's box to be drawn")
        # Outside the rounded box the desktop shows, under no more than the box's soft shadow.
        corner = self.session.screen_pixels(x, y, 2, 2)
        beneath = overlay.crop(self.desktop, WIDTH, x, y, x + 2, y + 2)
        for shown, desktop in zip(corner, beneath):
            self.assertTrue(desktop // 2 <= shown <= desktop, "the corner is not the desktop: %r, %r" % (corner, beneath))
        # Around the box, where its window reaches beyond it, the desktop shows as it is.
        outside = self.session.screen_pixels(BADGE[0], BADGE[1], 2, 2)
        self.assertEqual(outside, overlay.crop(self.desktop, WIDTH, BADGE[0], BADGE[1], BADGE[0] + 2, BADGE[1] + 2))
        wait_until(lambda: not self.badge_windows(), "the badge to close")


if __name__ == "__main__":
    unittest.main()
