"""The tray icon of the real program in a tray host (trayer, XEmbed): its tooltip and menu as drawn,
clicks on the icon, and the menu's entries."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import fixtures  # noqa: E402
from lib.build_tree import desktop_test_helper  # noqa: E402
from lib.resident import FAST_PATH, FIRST_MENU, SETTINGS_TITLE, cancel_capture  # noqa: E402
from lib.tray import (WidgetReference, embedded_icon, menu_image, pick_menu_entry, picture_mismatch,  # noqa: E402
                      tooltip_image, windows_of_type)
from lib.x_session import wait_until  # noqa: E402

CAPTURE, SETTINGS, CHECK_UPDATE, QUIT = range(4)  # entry positions, separators left out
QUIET = 0.7  # seconds in which a wrongly started capture would have logged


class TrayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls)
        cls.panel = cls.session.start_tray()
        cls.reference = WidgetReference(cls.session, desktop_test_helper())

    def setUp(self):
        self.program = fixtures.resident(self, self.session, fixtures.user_home(self))
        self.icon = embedded_icon(self.session, self.panel, "vistrel")

    def settings_windows(self):
        return self.session.window_ids("--onlyvisible", "--name", SETTINGS_TITLE)

    def test_tooltip_and_menu_read_as_drawn_for_these_texts(self):
        self.assertIsNone(picture_mismatch(tooltip_image(self.session, self.icon),
                                           self.reference.tooltip("Vistrel — PrintScreen ou Ctrl+Shift+S")))
        self.assertIsNone(picture_mismatch(menu_image(self.session, self.icon),
                                           self.reference.menu(FIRST_MENU)))
        # The comparison can tell texts apart.
        self.assertIsNotNone(picture_mismatch(tooltip_image(self.session, self.icon),
                                              self.reference.tooltip("Vistrel — PrintScreen ou Ctrl+Shift+A")))

    def test_left_click_captures_on_release_only(self):
        self.session.run("xdotool", "mousemove", "--window", self.icon, "8", "8", "mousedown", "1")
        self.program.expect_no_log(r"do_start_capture", QUIET)
        self.session.run("xdotool", "mouseup", "1")
        self.program.wait_for_log(FAST_PATH)
        cancel_capture(self.session, self.program)

    def test_right_click_opens_the_menu_and_starts_nothing(self):
        self.program.mark()
        self.session.run("xdotool", "mousemove", "--window", self.icon, "8", "8", "click", "3")
        wait_until(lambda: windows_of_type(self.session, "POPUP_MENU"), "the menu to open")
        self.program.expect_no_log(r"do_start_capture", QUIET)
        self.session.run("xdotool", "key", "Escape")
        wait_until(lambda: not windows_of_type(self.session, "POPUP_MENU"), "the menu to close")

    def test_capture_entry_captures(self):
        pick_menu_entry(self.session, self.icon, CAPTURE)
        self.program.wait_for_log(FAST_PATH)
        cancel_capture(self.session, self.program)

    def test_settings_twice_gives_one_window_of_its_size_and_title(self):
        pick_menu_entry(self.session, self.icon, SETTINGS)
        first = wait_until(self.settings_windows, "the settings window")
        pick_menu_entry(self.session, self.icon, SETTINGS)
        time.sleep(QUIET)  # nothing tells from outside that a second window will not come
        self.assertEqual(self.settings_windows(), first)
        self.assertEqual(len(first), 1)
        geometry = self.session.run("xdotool", "getwindowgeometry", first[0])
        self.assertIn("Geometry: 380x380", geometry)

    def test_quit_ends_the_program_with_status_0(self):
        pick_menu_entry(self.session, self.icon, QUIT)
        self.assertEqual(self.program.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
