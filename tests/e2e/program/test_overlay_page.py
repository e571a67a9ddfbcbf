"""The overlay page in the real program's web view, where it differs from a browser: the keys and
the mouse buttons with which the web view acts on its own, the frosted panels drawn without
the web view's compositing, and the drawing tools as the copied image shows them."""
import math
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import fixtures, overlay  # noqa: E402
from lib.resident import PRELOADED, READY, end_capture, start_capture  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

WIDTH, HEIGHT = 1280, 800
SELECTION = (240, 160, 600, 420)  # left, top, right, bottom: room for both bars outside it
CELL = 64  # the desktop picture's cells: sharp edges, and wide enough to show through a blur
DIM = 0.45  # the dim layer over the capture outside the selection
RED = (0xe9, 0x45, 0x60)  # the drawing colour until another is picked
# The tool bar sits 8 px right of the selection, level with its top: a 1 px border, 6 px padding,
# then the tool buttons, 34 px high and 2 px apart.
TOOLS = ("pen", "arrow", "rect", "line", "text")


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
        cls.x = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.desktop = cls.x.show_picture(cell=CELL)
        cls.program = fixtures.resident(cls, cls.x, fixtures.user_home(cls))

    def setUp(self):
        self.assertTrue(self.program.alive(), self.program.describe())
        self.program.mark()

    # ---------------------------------------------------------------- helpers

    def start_capture(self):
        start_capture(self.x, self.program)

    def end_capture(self):
        end_capture(self.x, self.program)

    def shows_desktop(self, left, top, right, bottom):
        return self.x.screen_pixels(left, top, right - left, bottom - top) == overlay.crop(
            self.desktop, WIDTH, left, top, right, bottom)

    def select(self, selection=SELECTION):
        overlay.drag_select(self.x, *selection)
        # Inside the selection the capture shows undimmed, away from the frame and the bars.
        left, top, right, bottom = selection
        try:
            wait_until(lambda: self.shows_desktop(left + 4, top + 4, right - 40, bottom - 40),
                       "the selection to show the capture")
        except AssertionError as timeout:  # the program's own account, for a failure seen only on a busy machine
            raise AssertionError("%s\n%s" % (timeout, self.program.describe())) from None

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
        # In the middle of a selection. The web view hands keys and pointer events to the page in
        # two queues, each waiting for the page to take the one before: a release sent after a key
        # may reach a busy page first. So the button stays down until Escape has ended the capture;
        # the keys reach the page in order, so by then Ctrl+C met the drag unfinished.
        self.x.run("xdotool", "mousemove", "300", "300", "mousedown", "1", "mousemove", "400", "380")
        wait_until(lambda: self.shows_desktop(304, 304, 360, 340), "the drag to show the capture")
        self.x.run("xdotool", "key", "ctrl+c")
        self.end_capture()
        self.x.run("xdotool", "mouseup", "1")
        self.assertIsNone(owner.poll(), "another client took the clipboard\n" + self.program.describe())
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

    def choose_tool(self, tool):
        _, top, right, _ = SELECTION
        x = right + 8 + 1 + 6 + 17
        y = top + 1 + 6 + TOOLS.index(tool) * (34 + 2) + 17
        self.x.run("xdotool", "mousemove", str(x), str(y), "sleep", "0.05", "click", "1")

    def test_every_tool_draws_into_the_copied_image(self):
        self.start_capture()
        self.select()
        # (tool, from, to) in screen pixels, each stroke 3 px wide on its own part of the selection.
        strokes = [("pen", (270, 200), (330, 200)), ("arrow", (270, 260), (370, 260)),
                   ("rect", (400, 190), (480, 240)), ("line", (400, 300), (500, 300))]
        for tool, start, end in strokes:
            self.choose_tool(tool)
            overlay.drag_select(self.x, *start, *end)
        self.choose_tool("text")
        # The keys go to the text field that the click makes, once it is there: the web view may
        # hand a key to the page before a click that came first.
        field = (300, 366, 60, 10)  # inside its dark ground, which starts 10 px above the click
        before = self.x.screen_pixels(*field)
        self.x.run("xdotool", "mousemove", "280", "380", "sleep", "0.05", "click", "1")
        wait_until(lambda: self.x.screen_pixels(*field) != before, "the text field")
        self.x.run("xdotool", "type", "--delay", "20", "Oi")
        self.x.run("xdotool", "key", "Return", "key", "ctrl+c")

        left, top, right, bottom = SELECTION
        width = right - left
        copied = overlay.wait_for_clipboard_image(self.x, width, bottom - top)
        self.program.wait_for_logs(PRELOADED, READY)  # the copy ended the capture

        def pixel(x, y):
            at = ((y - top) * width + x - left) * 4
            return tuple(copied[at:at + 3])

        def desktop(x, y):
            return tuple(self.desktop[(y * WIDTH + x) * 4:(y * WIDTH + x) * 4 + 3])

        drawn = {"pen": (300, 200), "arrow shaft": (320, 260), "arrow head": (366, 260),
                 "rect's left side": (400, 215), "rect's top": (440, 190), "line": (450, 300)}
        for name, (x, y) in drawn.items():
            self.assertEqual(pixel(x, y), RED, name)
        for name, (x, y) in {"inside the rect": (440, 215), "beside the pen": (300, 210)}.items():
            self.assertEqual(pixel(x, y), desktop(x, y), name)
        # The text "Oi", its baseline's left end at the click: smoothed, so counted as changed pixels.
        changed = [(x, y) for x in range(270, 340) for y in range(355, 390) if pixel(x, y) != desktop(x, y)]
        self.assertGreater(len(changed), 40, "the text's pixels")
        self.assertTrue(all(280 <= x < 310 and 365 <= y <= 381 for x, y in changed), changed)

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
