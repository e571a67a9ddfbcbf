""""Sair" ends the program with status 0 whatever is under way: a save dialog open, a save just
made, requests to a service that never answers (which meanwhile hold up nothing else). Each end
is waited for with a bound far above the 2 s it should take, so that a busy machine never fails
it while a hang still does."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import fixtures, overlay  # noqa: E402
from lib.resident import capture_and_click, write_settings  # noqa: E402
from lib.tray import embedded_icon, pick_menu_entry, windows_of_type  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

WIDTH, HEIGHT = 1024, 768
SELECTION = (200, 150, 420, 330)
SAVE_DIALOG = "^Salvar Screenshot$"
CAPTURE, SETTINGS, CHECK_UPDATE, QUIT = range(4)  # entry positions in the first menu, separators left out
SETTINGS_TITLE = "^Configurações - Vistrel$"
EXIT_BOUND = 10  # seconds
NEVER = 3600  # seconds the service waits before it answers


class QuitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.session.start_compositor()
        cls.panel = cls.session.start_tray()
        cls.service = fixtures.sharing_service(cls, cls.session)

    def setUp(self):
        self.service.reset()
        self.home = fixtures.user_home(self)
        write_settings(self.home, showNotification=False)
        self.program = fixtures.resident(self, self.session, self.home, self.service.deploy(self.home))
        self.icon = embedded_icon(self.session, self.panel, "vistrel")

    def quit_and_expect_status_0(self):
        pick_menu_entry(self.session, self.icon, QUIT)
        self.assertEqual(self.program.exit_code(timeout=EXIT_BOUND), 0)

    def select_and_save(self):
        capture_and_click(self.session, self.program, SELECTION, "save")
        return wait_until(lambda: self.session.window_ids("--onlyvisible", "--name", SAVE_DIALOG),
                          "the save dialog")[0]

    def test_quit_while_the_save_dialog_is_open(self):
        dialog = self.select_and_save()
        # Out of the way of the tray icon at the top right, as a person would move it.
        self.session.run("xdotool", "windowsize", "--sync", dialog, "600", "400", "windowmove", "--sync", dialog, "0", "300")
        self.quit_and_expect_status_0()

    def test_quit_right_after_a_save(self):
        dialog = self.select_and_save()
        target = os.path.join(self.home.folder, "salva.png")
        self.session.run("xdotool", "windowfocus", "--sync", dialog, "key", "ctrl+a")
        self.session.run("xdotool", "type", "--delay", "10", target)
        self.session.run("xdotool", "key", "Return")

        def dialog_closed():
            if not self.session.window_ids("--onlyvisible", "--name", SAVE_DIALOG):
                return True
            # The list of name completions may take a Return for itself.
            if windows_of_type(self.session, "COMBO"):
                self.session.run("xdotool", "key", "Return")
            return False
        wait_until(dialog_closed, "the save dialog to take the path")
        wait_until(lambda: os.path.exists(target), "the saved file")
        # While the badge shows and the command still waits on it.
        self.quit_and_expect_status_0()

    def test_stalled_requests_hold_up_nothing_and_quit_ends_them(self):
        self.service.answer("POST", "/api/upload", 200, {"url": "https://share.invalid/s/a"}, delay=NEVER)
        self.service.answer("GET", "/api/version", 200, {"version": "9.0.0"}, delay=NEVER)
        # More stalled requests than the program has worker threads.
        for _ in range(3):
            capture_and_click(self.session, self.program, SELECTION, "upload")
            self.program.wait_for_log(r"overlay_ready: overlay-0 pronto")
        for _ in range(10):
            pick_menu_entry(self.session, self.icon, CHECK_UPDATE)
        wait_until(lambda: len(self.service.requests("/api/upload")) == 3
                   and len(self.service.requests("/api/version")) >= 10, "the requests to reach the service")

        # A hotkey still captures, and a page command still answers: the copy reaches the clipboard.
        capture_and_click(self.session, self.program, SELECTION, "copy")
        overlay.wait_for_clipboard_image(self.session, SELECTION[2] - SELECTION[0], SELECTION[3] - SELECTION[1])
        self.program.wait_for_log(r"overlay_ready: overlay-0 pronto")
        # The tray still answers.
        pick_menu_entry(self.session, self.icon, SETTINGS)
        wait_until(lambda: self.session.window_ids("--onlyvisible", "--name", SETTINGS_TITLE), "the settings window")

        self.quit_and_expect_status_0()


if __name__ == "__main__":
    unittest.main()
