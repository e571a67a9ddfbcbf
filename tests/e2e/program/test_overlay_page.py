"""The overlay page in the real program's web view, where it differs from a browser: the keys and
the mouse buttons with which the web view acts on its own, and the frosted panels drawn without
the web view's compositing."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import overlay  # noqa: E402
from lib.program import Program, UserHome  # noqa: E402
from lib.x_session import XSession, wait_until  # noqa: E402

WIDTH, HEIGHT = 1280, 800
READY = r"overlay_ready: overlay-0 pronto e aguardando captura$"
PRELOADED = r"preload: overlay overlay-0 criado$"
SHOWN = r"show_overlay: overlay-0$"
SELECTION = (240, 160, 600, 420)  # left, top, right, bottom: room for both bars outside it


class OverlayPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = XSession("%dx%d" % (WIDTH, HEIGHT))
        cls.addClassCleanup(cls.x.close)
        cls.desktop = cls.x.show_picture()
        cls.home = UserHome()
        cls.addClassCleanup(cls.home.remove)
        cls.program = Program(cls.x, cls.home)
        cls.addClassCleanup(cls.program.stop)
        cls.program.wait_for_log(READY)

    def setUp(self):
        self.assertTrue(self.program.alive(), self.program.describe())
        self.program.mark()

    # ---------------------------------------------------------------- helpers

    def start_capture(self):
        launch = self.program.second_launch()
        self.assertEqual(launch.returncode, 0, launch.stderr)
        self.program.wait_for_log(SHOWN)
        overlay.wait_for_input(self.x, (0, 0, WIDTH, HEIGHT))

    def end_capture(self):
        self.x.run("xdotool", "key", "Escape")
        self.program.wait_for_logs(PRELOADED, READY)

    def shows_desktop(self, left, top, right, bottom):
        return self.x.screen_pixels(left, top, right - left, bottom - top) == overlay.crop(
            self.desktop, WIDTH, left, top, right, bottom)

    def select(self, selection=SELECTION):
        overlay.drag_select(self.x, *selection)
        # Inside the selection the capture shows undimmed, away from the frame and the bars.
        left, top, right, bottom = selection
        wait_until(lambda: self.shows_desktop(left + 4, top + 4, right - 40, bottom - 40),
                   "the selection to show the capture")

    def own_clipboard(self, text):
        """An X client that owns the clipboard with `text` until another client takes it."""
        owner = self.x.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"], log="xclip",
                             stdin=subprocess.PIPE)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        wait_until(lambda: self.clipboard_text() == text, "the clipboard to hold the text")
        return owner

    def clipboard_text(self):
        return self.x.run("xclip", "-selection", "clipboard", "-o", check=False)

    # ---------------------------------------------------------------- cases

    def test_ctrl_c_without_a_finished_selection_leaves_the_clipboard_alone(self):
        owner = self.own_clipboard("texto que o usuário copiou")
        self.start_capture()
        self.x.run("xdotool", "key", "ctrl+c")
        # In the middle of a selection.
        self.x.run("xdotool", "mousemove", "300", "300", "mousedown", "1", "mousemove", "400", "380",
                   "sleep", "0.05", "key", "ctrl+c", "mouseup", "1")
        self.end_capture()  # the keys were handled in order before Escape ended the capture
        self.assertIsNone(owner.poll(), "another client took the clipboard")
        self.assertEqual(self.clipboard_text(), "texto que o usuário copiou")

    def test_right_button_opens_no_menu_and_selects_nothing(self):
        self.start_capture()
        windows_before = {window for window, *_ in self.x.child_windows()}
        self.x.run("xdotool", "mousemove", "700", "520", "mousedown", "3", "mousemove", "800", "600",
                   "mousemove", "900", "660", "sleep", "0.05", "mouseup", "3")
        # A left drag afterwards selects from its own press, as it would with no right press before.
        self.select()
        new_windows = {window for window, *_ in self.x.child_windows()} - windows_before
        self.assertEqual(new_windows, set(), self.x.run("xwininfo", "-root", "-children"))
        # Where the right drag went the capture is still dimmed: no selection there.
        self.assertNotEqual(self.x.screen_pixels(760, 560, 100, 60),
                            overlay.crop(self.desktop, WIDTH, 760, 560, 860, 620))
        self.end_capture()


if __name__ == "__main__":
    unittest.main()
