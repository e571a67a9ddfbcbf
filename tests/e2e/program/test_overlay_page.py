"""The overlay page in the real program's web view, where it differs from a browser: the keys and
the mouse buttons with which the web view acts on its own, and the frosted panels drawn without
the web view's compositing."""
import math
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import overlay  # noqa: E402
from lib.program import UserHome  # noqa: E402
from lib.resident import start_resident  # noqa: E402
from lib.x_session import XSession, wait_until  # noqa: E402

WIDTH, HEIGHT = 1280, 800
READY = r"overlay_ready: overlay-0 pronto e aguardando captura$"
PRELOADED = r"preload: overlay overlay-0 criado$"
SHOWN = r"show_overlay: overlay-0$"
SELECTION = (240, 160, 600, 420)  # left, top, right, bottom: room for both bars outside it
CELL = 64  # the desktop picture's cells: sharp edges, and wide enough to show through a blur
DIM = 0.45  # the dim layer over the capture outside the selection


def saturated(rgb, amount):
    """The saturate() colour matrix of CSS filters."""
    r, g, b = rgb
    s = amount
    return ((0.213 + 0.787 * s) * r + (0.715 - 0.715 * s) * g + (0.072 - 0.072 * s) * b,
            (0.213 - 0.213 * s) * r + (0.715 + 0.285 * s) * g + (0.072 - 0.072 * s) * b,
            (0.213 - 0.213 * s) * r + (0.715 - 0.715 * s) * g + (0.072 + 0.928 * s) * b)


class Blur:
    """Gaussian blur of an RGBA picture at single points, edges repeated."""

    def __init__(self, pixels, width, height, deviation):
        self.pixels, self.width, self.height = pixels, width, height
        self.reach = 3 * deviation
        weights = [math.exp(-d * d / (2 * deviation * deviation)) for d in range(-self.reach, self.reach + 1)]
        self.weights = [w / sum(weights) for w in weights]
        self.rows = {}  # (x, y): the horizontal pass at that pixel

    def _row(self, x, y):
        if (x, y) not in self.rows:
            y = min(self.height - 1, max(0, y))
            sums = [0.0, 0.0, 0.0]
            for d, w in zip(range(-self.reach, self.reach + 1), self.weights):
                at = (y * self.width + min(self.width - 1, max(0, x + d))) * 4
                for c in range(3):
                    sums[c] += w * self.pixels[at + c]
            self.rows[(x, y)] = sums
        return self.rows[(x, y)]

    def at(self, x, y):
        sums = [0.0, 0.0, 0.0]
        for d, w in zip(range(-self.reach, self.reach + 1), self.weights):
            row = self._row(x, y + d)
            for c in range(3):
                sums[c] += w * row[c]
        return sums


def frosted(blurred_backdrop, tint, alpha, saturation):
    """A panel's colour: its tint over the dimmed capture, blurred and saturated."""
    backdrop = saturated([(1 - DIM) * v for v in blurred_backdrop], saturation)
    return tuple(alpha * t + (1 - alpha) * min(255.0, max(0.0, v)) for t, v in zip(tint, backdrop))


class OverlayPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = XSession("%dx%d" % (WIDTH, HEIGHT))
        cls.addClassCleanup(cls.x.close)
        cls.desktop = cls.x.show_picture(cell=CELL)
        home = UserHome()
        cls.addClassCleanup(home.remove)
        cls.program = start_resident(cls.x, home)
        cls.addClassCleanup(cls.program.stop)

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

    def test_panels_show_the_capture_blurred_behind_them(self):
        self.start_capture()
        self.select()
        left, top, right, bottom = SELECTION
        # Lines through the panels' padding, away from their rounded corners and their contents:
        # (name, points, blur deviation, tint, tint alpha, saturation).
        panels = [
            ("tool bar", [(right + 8 + 3, y) for y in range(top + 20, top + 260)], 40, (10, 10, 15), 0.55, 1.8),
            ("action bar", [(x, bottom + 8 + 3) for x in range(right - 140, right - 10)], 40, (10, 10, 15), 0.55, 1.8),
            ("size label", [(x, top - 22 + 2) for x in range(left + 160, left + 200)], 16, (1, 241, 164), 0.15, 1),
        ]
        screen = wait_until(lambda: self.panels_frosted(panels), "the panels to be frosted")
        for name, points, deviation, tint, alpha, saturation in panels:
            blur = Blur(self.desktop, WIDTH, HEIGHT, deviation)
            for x, y in points[::10]:
                expected = frosted(blur.at(x, y), tint, alpha, saturation)
                shown = screen[(y * WIDTH + x) * 4:(y * WIDTH + x) * 4 + 3]
                self.assertTrue(all(abs(a - b) <= 10 for a, b in zip(shown, expected)),
                                "%s at %d,%d shows %s where the blurred capture gives %s" % (
                                    name, x, y, tuple(shown), tuple(round(v) for v in expected)))
        self.end_capture()

    def panels_frosted(self, panels):
        """The screen once every line through the panels is smooth: no step between neighbouring
        pixels larger than a blur leaves, where the sharp picture's cell edges would show."""
        screen = self.x.screen_pixels()
        for _, points, *_ in panels:
            line = [screen[(y * WIDTH + x) * 4:(y * WIDTH + x) * 4 + 3] for x, y in points]
            if any(abs(a - b) > 6 for first, second in zip(line, line[1:]) for a, b in zip(first, second)):
                return None
        return screen


if __name__ == "__main__":
    unittest.main()
