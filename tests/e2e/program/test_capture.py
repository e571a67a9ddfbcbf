"""A capture as the user meets it, without a compositor and with one: the pre-created overlay
leaves the screen and the mouse alone; a trigger shows the screen's own pixels, which a copy puts
on the clipboard unchanged; Escape ends the capture and a fresh overlay comes back; the hotkey
starts one capture per stroke; a capture triggered while the next overlay's page still loads keeps
that window; a while after the last capture, no picture of the screen is left in the program's
memory."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import badge, fixtures, overlay, processes  # noqa: E402
from lib.resident import (ANY_PATH, FAST_PATH, KEPT, PRELOADED, READY, REFUSED, SHOWN, end_capture,  # noqa: E402
                          start_capture)
from lib.x_session import ButtonWatcher, PixelReader, wait_until  # noqa: E402

WIDTH, HEIGHT = 1280, 800
WATCHER = (40, 620, 160, 120)  # an ordinary window under the overlay: x, y, width, height


class CaptureTests:
    """The cases; a subclass says whether a compositor runs."""
    compositor = False

    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.x.show_picture()
        if cls.compositor:
            cls.x.start_compositor()
        # Mapped before the program starts, so the overlay lies above it.
        cls.watcher = ButtonWatcher(cls.x, *WATCHER)
        cls.desktop = cls.x.screen_pixels()
        cls.program = fixtures.resident(cls, cls.x, fixtures.user_home(cls))

    def setUp(self):
        self.assertTrue(self.program.alive(), self.program.describe())
        self.start = self.program.mark()

    # ---------------------------------------------------------------- helpers

    def overlay_window(self):
        """The program's one screen-sized window."""
        windows = [w for w, line, x, y, width, height in self.x.child_windows()
                   if '("vistrel"' in line and (x, y, width, height) == (0, 0, WIDTH, HEIGHT)]
        self.assertEqual(len(windows), 1, self.x.run("xwininfo", "-root", "-children"))
        return windows[0]

    def screen_is_the_desktop(self):
        wait_until(lambda: self.x.screen_pixels() == self.desktop, "the screen to show the desktop as it was")

    def start_capture(self):
        start_capture(self.x, self.program, FAST_PATH)

    def end_capture(self):
        end_capture(self.x, self.program)

    def click_watcher(self):
        x, y, width, height = WATCHER
        self.x.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")

    # ---------------------------------------------------------------- cases

    def test_pre_created_overlay_leaves_the_screen_as_it_is(self):
        window = self.overlay_window()
        # Without a compositor a transparent window cannot show what lies below, so it waits unmapped.
        self.assertEqual(self.x.is_viewable(window), self.compositor)
        self.screen_is_the_desktop()

    def test_clicks_reach_the_window_below_until_the_capture_is_shown(self):
        window = self.overlay_window()
        if self.compositor:
            stacking = [w for w, *_ in self.x.child_windows()]  # topmost first
            self.assertLess(stacking.index(window), stacking.index(self.watcher.window),
                               "the overlay is not above the window it should let clicks through to")
        before = self.watcher.presses()
        self.click_watcher()
        wait_until(lambda: self.watcher.presses() == before + 1, "the click to reach the window below")

        self.start_capture()
        self.click_watcher()
        self.end_capture()  # X delivers in order: by now the watcher would have had that click
        self.assertEqual(self.watcher.presses(), before + 1, "a click passed through the shown capture")

        self.click_watcher()  # the fresh overlay lets clicks through again
        wait_until(lambda: self.watcher.presses() == before + 2, "the click to reach the window below")

    def test_second_launch_shows_the_screen_as_captured(self):
        self.start_capture()
        window = self.overlay_window()
        self.assertTrue(self.x.is_viewable(window))
        self.assertEqual(self.x.run("xdotool", "getwindowfocus").strip(), str(window))
        # Before any selection the whole capture is shown dimmed.
        wait_until(lambda: self.x.screen_pixels(300, 200, 100, 100) != overlay.crop(self.desktop, WIDTH,
                                                                                 300, 200, 400, 300),
                   "the dimmed capture")

        selection = (240, 160, 600, 420)
        overlay.drag_select(self.x, *selection)
        # Inside the selection the capture shows undimmed; away from the frame and the bars' shadows.
        left, top, right, bottom = selection[0] + 4, selection[1] + 4, selection[2] - 40, selection[3] - 40
        wait_until(lambda: self.x.screen_pixels(left, top, right - left, bottom - top) ==
                   overlay.crop(self.desktop, WIDTH, left, top, right, bottom), "the selection to show the capture")

        overlay.click_action(self.x, selection, "copy")
        width, height = selection[2] - selection[0], selection[3] - selection[1]
        copied = overlay.wait_for_clipboard_image(self.x, width, height)
        self.assertTrue(copied == overlay.crop(self.desktop, WIDTH, *selection),
                        "the copied image differs from the screen")
        self.program.wait_for_logs(PRELOADED, READY)
        self.screen_is_the_desktop()

    def test_an_ended_capture_keeps_no_picture_of_the_screen(self):
        self.start_capture()
        selection = (240, 160, 600, 420)
        overlay.drag_select(self.x, *selection)
        overlay.click_action(self.x, selection, "copy")  # the badge reads the screen beneath it too
        overlay.wait_for_clipboard_image(self.x, selection[2] - selection[0], selection[3] - selection[1])
        self.program.wait_for_logs(PRELOADED, READY)
        wait_until(lambda: not [w for w, line, x, y, width, height in self.x.child_windows()
                                if '("vistrel"' in line and (width, height) == badge.SIZE], "the badge to close")
        # What carried the screen to and from the X server (a quarter of the screen's bytes or more)
        # goes a few seconds after the last capture.
        large = lambda: [size for size in processes.shared_memory_sizes(self.program.process.pid)
                         if size >= WIDTH * HEIGHT]
        try:
            wait_until(lambda: not large(), "the shared memory of the capture to be let go")
        except AssertionError:
            self.fail("segments kept after the capture: %r" % large())

    def test_capture_appears_without_a_black_frame(self):
        reader = PixelReader(self.x)
        self.addCleanup(reader.close)
        x, y = WIDTH // 2, HEIGHT // 3
        desktop = tuple(self.desktop[(y * WIDTH + x) * 4:(y * WIDTH + x) * 4 + 3])
        self.x.run("xdotool", "key", "Print")  # returns at once, unlike a second launch
        seen = overlay.colours_until_changed(reader, x, y, desktop)
        self.assertNotIn((0, 0, 0), seen, "the screen went black before the capture showed")
        # Whatever shows it first (the page, or the program beneath the page) shows it dimmed.
        self.assertTrue(overlay.is_dimmed(seen[-1], desktop), (seen[-1], desktop))
        # From then on it stays dimmed while the page takes over from the still beneath it: the
        # capture is never shown as it is with no dim over it (a frame dimmed twice may pass).
        handed_over = r"overlay_dimmed: overlay-0$"
        after = []

        def page_drawn():
            after.append(reader.pixel(x, y))
            return (self.program.logs_since(self.start, handed_over)
                    and self.program.logs_since(self.start, SHOWN)) and len(after) > 20
        wait_until(page_drawn, "the page to draw its dim and its picture", step=0.001)
        undimmed = [c for c in after if all(abs(a - b) <= 2 for a, b in zip(c, desktop))]
        self.assertEqual(undimmed, [], "the capture showed undimmed in %d of %d samples" % (len(undimmed), len(after)))
        self.program.wait_for_log(SHOWN)
        overlay.wait_for_input(self.x, (0, 0, WIDTH, HEIGHT))
        self.end_capture()

    def test_escape_cancels_and_a_fresh_overlay_comes_back(self):
        self.start_capture()
        shown = self.overlay_window()
        self.end_capture()
        self.assertFalse(self.x.window_exists(shown), "the cancelled capture's window is still there")
        self.assertNotEqual(self.overlay_window(), shown)
        self.screen_is_the_desktop()
        # The fresh overlay serves the next capture at once.
        self.start_capture()
        self.end_capture()

    def test_capture_right_after_another_keeps_the_window_made_for_the_next(self):
        self.start_capture()
        self.x.run("xdotool", "key", "Escape")
        self.program.wait_for_log(PRELOADED)  # the next overlay's page has only started to load
        loading = self.overlay_window()
        start = self.program.mark()
        self.x.run("xdotool", "key", "Print")
        self.assertRegex(self.program.wait_for_log(ANY_PATH)[1].string, KEPT)
        wait_until(lambda: self.x.screen_pixels(300, 200, 100, 100) != overlay.crop(self.desktop, WIDTH,
                                                                                 300, 200, 400, 300),
                   "the dimmed capture")
        self.program.wait_for_log(SHOWN)
        overlay.wait_for_input(self.x, (0, 0, WIDTH, HEIGHT))
        self.assertEqual(self.overlay_window(), loading)
        self.assertEqual(self.program.logs_since(start, r"overlay overlay-0 criado$"), [])

        # The page takes the mouse: the selection shows the capture undimmed.
        selection = (240, 160, 600, 420)
        overlay.drag_select(self.x, *selection)
        left, top, right, bottom = selection[0] + 4, selection[1] + 4, selection[2] - 40, selection[3] - 40
        wait_until(lambda: self.x.screen_pixels(left, top, right - left, bottom - top) ==
                   overlay.crop(self.desktop, WIDTH, left, top, right, bottom), "the selection to show the capture")
        self.end_capture()
        self.assertFalse(self.x.window_exists(loading), "the ended capture's window is still there")
        self.screen_is_the_desktop()

    def test_hotkey_stroke_starts_one_capture(self):
        self.x.run("xdotool", "key", "Print")
        self.program.wait_for_log(SHOWN)
        overlay.wait_for_input(self.x, (0, 0, WIDTH, HEIGHT))
        self.program.wait_for_log(REFUSED, since=self.start)  # the release, turned away
        self.end_capture()
        self.assertEqual(len(self.program.logs_since(self.start, ANY_PATH)), 1)
        self.assertEqual(len(self.program.logs_since(self.start, REFUSED)), 1)


class WithoutCompositor(CaptureTests, unittest.TestCase):
    compositor = False


class WithCompositor(CaptureTests, unittest.TestCase):
    compositor = True


if __name__ == "__main__":
    unittest.main()
