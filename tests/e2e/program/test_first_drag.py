"""A capture used the moment it is triggered, as a user who drags at once: a drag sent in the same
command as the hotkey, then Ctrl+C, copies exactly the dragged region at 1920x1080; so does a drag
begun as soon as a tray click's capture takes the mouse (before its page has the picture), at
1920x1080 and 3840x2160; Escape sent with the trigger ends the capture and the next trigger
captures. The capture shows dimmed from its first frame at both sizes.

A drag sent with the hotkey at 3840x2160 is not tried: the hotkey freezes the mouse until the
capture's window takes it, and the X server hands a press made meanwhile over at wherever the
pointer is when the freeze ends, so the drag begins where a later move of it was. Nothing holds
what the user does between a tray click or a second launch and the capture's window.

VISTREL_FIRST_DRAG_RUNS sets how many drags each trigger makes (2 unless set)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import fixtures, overlay  # noqa: E402
from lib.resident import ANY_PATH, PRELOADED, READY, SHOWN, whole_screen  # noqa: E402
from lib.tray import embedded_icon  # noqa: E402
from lib.x_session import PixelReader  # noqa: E402

RUNS = int(os.environ.get("VISTREL_FIRST_DRAG_RUNS", "2"))


class FirstDrag:
    """The cases at one screen size, given by a subclass."""
    size = None

    @classmethod
    def setUpClass(cls):
        cls.width, cls.height = cls.size
        cls.x = fixtures.x_session(cls, "%dx%d" % cls.size)
        cls.x.show_picture(cell=16)
        cls.panel = cls.x.start_tray()
        cls.program = fixtures.resident(cls, cls.x, fixtures.user_home(cls))
        cls.icon = embedded_icon(cls.x, cls.panel, "vistrel")
        cls.desktop = cls.x.screen_pixels()

    def setUp(self):
        self.assertTrue(self.program.alive(), self.program.describe())
        self.program.mark()

    def tearDown(self):
        # A case that failed may have left its capture open; the next needs the fresh overlay.
        if overlay.focused_place(self.x) == whole_screen(self.x):
            self.program.mark()
            self.x.run("xdotool", "key", "Escape")
            self.program.wait_for_logs(PRELOADED, READY)

    # ---------------------------------------------------------------- helpers

    def region(self, run):
        """From (W/4, H/4) to (W/2, H/2), a little wider on each run, so that each copy's size
        tells it from the one before."""
        return (self.width // 4, self.height // 4, self.width // 2 + 2 * run, self.height // 2)

    @staticmethod
    def drag_and_copy(region):
        """xdotool commands: a drag of `region` at a hand's pace, then Ctrl+C."""
        left, top, right, bottom = region
        chain = ["mousemove", str(left), str(top), "mousedown", "1"]
        for step in (1, 2, 3):
            chain += ["sleep", "0.02", "mousemove", str(left + (right - left) * step // 3),
                      str(top + (bottom - top) * step // 3)]
        return chain + ["mouseup", "1", "key", "ctrl+c"]

    def tray_click_then_drag(self, region):
        """A tray click, then the drag as soon as the capture's window takes the mouse and the keys:
        nothing holds what the user does before that, unlike after the hotkey."""
        self.x.run("xdotool", "mousemove", "--window", self.icon, "8", "8", "click", "1")
        overlay.wait_for_input(self.x, whole_screen(self.x))
        self.x.run("xdotool", *self.drag_and_copy(region))

    def expect_copied(self, region, trigger):
        left, top, right, bottom = region
        try:
            copied = overlay.wait_for_clipboard_image(self.x, right - left, bottom - top)
        except AssertionError as missing:
            held = overlay.clipboard_targets(self.x)
            size = overlay.png_size(overlay.clipboard_png(self.x)) if "image/png" in held else None
            raise AssertionError("%s (%s; the clipboard holds an image of %s)\n%s" % (
                missing, trigger, size, self.program.describe())) from None
        self.assertTrue(copied == overlay.crop(self.desktop, self.width, *region),
                        "%s: the copied image differs from the dragged region of the screen" % trigger)
        # A copy ends the capture; the next one needs the fresh overlay.
        self.program.wait_for_logs(PRELOADED, READY)

    # ---------------------------------------------------------------- cases

    def test_the_capture_shows_dimmed_before_its_page_draws(self):
        """The still beneath the page is on the screen as the window maps, under the dim alone:
        the page's own dim over it would make it darker."""
        reader = PixelReader(self.x)
        self.addCleanup(reader.close)
        x, y = self.width // 2, self.height // 3
        desktop = tuple(self.desktop[(y * self.width + x) * 4:(y * self.width + x) * 4 + 3])
        while max(desktop) < 96:  # a cell too dark to tell one dim from two: the next one
            x += 16
            desktop = tuple(self.desktop[(y * self.width + x) * 4:(y * self.width + x) * 4 + 3])
        self.x.run("xdotool", "key", "Print")
        first = overlay.colours_until_changed(reader, x, y, desktop)[-1]
        self.assertTrue(overlay.is_dimmed(first, desktop), "first shown: %s, the desktop: %s" % (first, desktop))
        self.program.wait_for_log(SHOWN)
        overlay.wait_for_input(self.x, whole_screen(self.x))
        self.x.run("xdotool", "key", "Escape")
        self.program.wait_for_logs(PRELOADED, READY)

    def test_a_drag_begun_once_a_tray_click_capture_takes_input_is_the_region_copied(self):
        for run in range(RUNS):
            region = self.region(run)
            self.program.mark()
            self.tray_click_then_drag(region)
            self.expect_copied(region, "tray click, run %d" % run)

    def test_escape_sent_with_the_trigger_ends_the_capture_and_the_next_captures(self):
        self.x.run("xdotool", "key", "Print", "Escape")
        self.program.wait_for_logs(ANY_PATH, PRELOADED, READY)
        self.program.mark()
        region = self.region(RUNS)
        self.tray_click_then_drag(region)
        self.expect_copied(region, "tray click after Escape")


class FullHd(FirstDrag, unittest.TestCase):
    size = (1920, 1080)

    # Only here: the capture takes the mouse before the drag's first move comes.
    def test_a_drag_sent_with_the_hotkey_is_the_region_copied(self):
        for run in range(RUNS):
            region = self.region(run)
            self.program.mark()
            self.x.run("xdotool", "key", "Print", *self.drag_and_copy(region))
            self.expect_copied(region, "hotkey, run %d" % run)


class UltraHd(FirstDrag, unittest.TestCase):
    size = (3840, 2160)


if __name__ == "__main__":
    unittest.main()
