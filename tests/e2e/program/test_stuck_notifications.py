"""A notification service that takes every call and never answers holds up nothing: the start
with its welcome, a capture, the copy, the badge, and "Sair" all go on as if it were not there."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import badge, fixtures, overlay  # noqa: E402
from lib.build_tree import desktop_test_helper  # noqa: E402
from lib.resident import capture_and_click  # noqa: E402
from lib.tray import embedded_icon, pick_menu_entry  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

WIDTH, HEIGHT = 1024, 768
SELECTIONS = [(100, 100, 300, 260), (120, 140, 420, 300)]  # of different sizes, to tell the copies apart
BADGE = badge.window(WIDTH, HEIGHT)
QUIT = 3  # position of "Sair" in the first menu, separators left out
EXIT_BOUND = 10  # seconds, far above the 2 s it should take


class StuckNotificationService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.session.start_compositor()
        cls.panel = cls.session.start_tray()
        cls.session.start_bus()
        silent = cls.session.spawn([desktop_test_helper(), "silent-notifications"], log="silent-notifications",
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert silent.stdout.readline().strip() == "owned", "the silent service could not take the bus name"

    def badge_shown(self):
        return [w for w, line, *place in self.session.child_windows()
                if '("vistrel"' in line and tuple(place) == BADGE and self.session.is_viewable(w)]

    def test_a_first_start_a_copy_and_quit_go_on_while_the_service_never_answers(self):
        home = fixtures.user_home(self)
        program = fixtures.resident(self, self.session, home)  # a first run: its welcome goes to the stuck service
        icon = embedded_icon(self.session, self.panel, "vistrel")

        for selection in SELECTIONS:
            capture_and_click(self.session, program, selection, "copy")
            overlay.wait_for_clipboard_image(self.session, selection[2] - selection[0], selection[3] - selection[1])
            wait_until(self.badge_shown, "the badge")
            wait_until(lambda: not self.badge_shown(), "the badge to close")
            program.wait_for_log(r"overlay_ready: overlay-0 pronto")

        pick_menu_entry(self.session, icon, QUIT)
        self.assertEqual(program.exit_code(timeout=EXIT_BOUND), 0)


if __name__ == "__main__":
    unittest.main()
