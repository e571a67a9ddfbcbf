"""The real program under real window managers, with and without a compositor: idle, it never
stands between the user and the desktop (clicks reach the window below, the tray icon answers);
the capture hotkey pressed while the user works in another window gives the capture the keyboard,
so Escape ends it with no click first; the status badge lets clicks through, never takes the focus
and stays above a window the user opens.

Each desktop of the table is a test class with a session of its own. VISTREL_E2E_REPEATS sets how
many captures the keyboard case makes in a row (3 unless set)."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import badge as badge_window, fixtures, overlay  # noqa: E402
from lib.resident import ANY_PATH, PRELOADED, READY, SHOWN, whole_screen  # noqa: E402
from lib.tray import close_menus, icon_in_any_tray, open_menu  # noqa: E402
from lib.window_manager import DESKTOPS, focused_window, start_desktop  # noqa: E402
from lib.x_session import ButtonWatcher, wait_until  # noqa: E402

WIDTH, HEIGHT = 1280, 800
# An ordinary window of the user's, under the bottom right corner where the badge opens.
WATCHER = (300, 420, 960, 340)
BADGE = badge_window.window(WIDTH, HEIGHT)
REPEATS = int(os.environ.get("VISTREL_E2E_REPEATS", "3"))


class WindowManagerCases:
    """The cases; a subclass names its desktop."""
    desktop = None

    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        start_desktop(cls.x, cls.desktop)
        cls.x.start_tray()  # where the window manager has no tray of its own
        cls.watcher = ButtonWatcher(cls.x, *WATCHER)
        cls.service = fixtures.sharing_service(cls, cls.x)
        home = fixtures.user_home(cls)
        # Started after the user's window, so that its overlay lies above it.
        cls.program = fixtures.resident(cls, cls.x, home, extra_env=cls.service.deploy(home))
        cls.icon = icon_in_any_tray(cls.x, "vistrel")

    def setUp(self):
        self.assertTrue(self.program.alive(), self.program.describe())
        self.program.mark()

    # ---------------------------------------------------------------- helpers

    def click_watcher(self, x=20, y=20):
        """Clicks the user's window at (x, y) of its own, wherever the window manager put it."""
        self.x.run("xdotool", "mousemove", "--window", str(self.watcher.window), str(x), str(y), "click", "1")

    def click_reaches_watcher(self, **place):
        before = self.watcher.presses()
        self.click_watcher(**place)
        wait_until(lambda: self.watcher.presses() == before + 1, "the click to reach the window below")

    def work_in_watcher(self):
        """The user clicks into another window, which the window manager makes the active one."""
        self.click_reaches_watcher()
        wait_until(lambda: focused_window(self.x) == self.watcher.window, "the user's window to have the focus")

    def wait_for_capture_input(self):
        self.program.wait_for_log(SHOWN)
        overlay.wait_for_input(self.x, whole_screen(self.x))

    def end_with_escape(self):
        self.x.run("xdotool", "key", "Escape")
        self.program.wait_for_logs(PRELOADED, READY)

    # ---------------------------------------------------------------- cases

    def test_idle_program_lets_clicks_reach_the_window_below(self):
        if self.desktop.composited:  # else the idle overlay waits unmapped
            overlays = self.program_windows(WIDTH, HEIGHT)
            self.assertEqual(len(overlays), 1)
            self.assert_above(overlays[0], self.watcher.window)
        for _ in range(3):
            self.click_reaches_watcher()

    def test_tray_icon_answers_both_buttons(self):
        self.x.run("xdotool", "mousemove", "--window", self.icon, "8", "8", "click", "1")
        self.program.wait_for_log(ANY_PATH)
        self.wait_for_capture_input()
        self.end_with_escape()
        open_menu(self.x, self.icon)
        close_menus(self.x)

    def test_hotkey_after_work_in_another_window_gives_the_capture_the_keyboard(self):
        for _ in range(REPEATS):
            self.work_in_watcher()
            self.x.run("xdotool", "key", self.desktop.capture_key)
            self.wait_for_capture_input()
            self.end_with_escape()  # no click first
            # The user's window has the keys again, with no click either.
            wait_until(lambda: focused_window(self.x) == self.watcher.window,
                       "the focus to go back to the user's window")
        self.click_reaches_watcher()  # and the mouse

    def test_badge_lets_clicks_through_and_takes_no_focus(self):
        self.service.answer("POST", "/api/upload", 200, delay=3600)  # the badge stays while it uploads
        self.work_in_watcher()
        selection = (400, 120, 700, 320)
        self.x.run("xdotool", "key", self.desktop.capture_key)
        self.wait_for_capture_input()
        overlay.drag_select(self.x, *selection)
        overlay.click_action(self.x, selection, "upload")
        badge = wait_until(lambda: self.program_windows(*BADGE[2:]), "the badge to show")[0]
        self.assert_above(badge, self.watcher.window)
        watcher_x, watcher_y = self.watcher_place()
        self.click_reaches_watcher(x=BADGE[0] + BADGE[2] // 2 - watcher_x, y=BADGE[1] + BADGE[3] // 2 - watcher_y)
        self.assertTrue(self.x.is_viewable(badge), "the badge closed before the click")
        self.assertEqual(focused_window(self.x), self.watcher.window)
        # A window the user opens meanwhile goes beneath it.
        opened = ButtonWatcher(self.x, BADGE[0] - 100, BADGE[1] - 100, BADGE[2] + 150, BADGE[3] + 150)
        self.addCleanup(self.close_window_of, opened)
        wait_until(lambda: self.is_above(badge, opened.window), "the badge to be above the window opened")

    def close_window_of(self, watcher):
        """Ends a watcher of this test; the window manager then gives the focus to another window."""
        watcher.process.terminate()
        watcher.process.wait(timeout=10)
        wait_until(lambda: not self.x.window_exists(watcher.window), "the window to close")

    def program_windows(self, width, height):
        """The program's mapped windows of this size, framed or not."""
        return [int(window) for window in self.x.window_ids("--onlyvisible", "--classname", "vistrel")
                if re.search(r"-geometry %dx%d[+-]" % (width, height),
                             self.x.run("xwininfo", "-id", window, check=False))]

    def is_above(self, window, other):
        stacking = [w for w, *_ in self.x.child_windows()]  # topmost first
        return stacking.index(self.top_level(window)) < stacking.index(self.top_level(other))

    def assert_above(self, window, other):
        self.assertTrue(self.is_above(window, other), self.x.run("xwininfo", "-root", "-children"))

    def top_level(self, window):
        """The child of the root that holds `window`: itself, or the window manager's frame."""
        while True:
            tree = self.x.run("xwininfo", "-children", "-id", str(window))
            root, parent = (int(tree.split(field)[1].split()[0], 16) for field in ("Root window id: ",
                                                                                 "Parent window id: "))
            if parent == root:
                return window
            window = parent

    def watcher_place(self):
        info = self.x.run("xwininfo", "-id", str(self.watcher.window))
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])


def desktop_case(name):
    return type("Test_" + name.replace("+", "_").replace("-", "_"), (WindowManagerCases, unittest.TestCase),
                {"desktop": DESKTOPS[name]})


for _name in DESKTOPS:
    _case = desktop_case(_name)
    globals()[_case.__name__] = _case
del _name, _case

if __name__ == "__main__":
    unittest.main()
