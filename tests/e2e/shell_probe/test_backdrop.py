"""A capture shown beneath a transparent window: the screen's own pixels, darkened on the screen as
the overlay page darkens them (a layer of black at 0.45 over them), with and without a compositor,
whether the shell shows them straight from its read or is handed them back."""
import os
import tempfile
import unittest

from harness import Probe, XSession, wait_until

WIDTH, HEIGHT = 640, 400
DIM = 0.45
TOLERANCE = 2  # per channel, as between the page's drawing and the darkened desktop
# Channel values over the whole range, in no channel order: a wrong darkening, a channel swap,
# a lost alpha or a shifted copy shows.
COLOURS = (b"\xff\x80\x10", b"\x10\x40\xc0", b"\x00\xfe\x7f", b"\xc8\x33\xe1", b"\x01\x9a\xff")


def worst_pixel(screen, desktop):
    """The pixel whose colour is furthest from the desktop's darkened, and that distance."""
    worst, where = 0, 0
    for i in range(0, len(desktop), 4):
        off = max(abs(screen[i + c] - round(desktop[i + c] * (1 - DIM))) for c in range(3))
        if off > worst:
            worst, where = off, i // 4
    return worst, (where % WIDTH, where // WIDTH)


class BackdropTests:
    """The cases; a subclass says whether a compositor runs."""
    compositor = False

    @classmethod
    def setUpClass(cls):
        cls.xvfb = XSession("%dx%d" % (WIDTH, HEIGHT))
        cls.desktop = cls.xvfb.show_picture(colours=COLOURS)
        if cls.compositor:
            cls.xvfb.start_compositor()
        cls.probe = Probe(cls.xvfb.display)
        cls.probe.wait_ready()

    @classmethod
    def tearDownClass(cls):
        cls.probe.stop()
        cls.xvfb.close()

    def wait_for_the_darkened_desktop(self):
        seen = []
        try:
            wait_until(lambda: seen.append(worst_pixel(self.xvfb.screen_pixels(), self.desktop)) or
                       seen[-1][0] <= TOLERANCE, "the darkened capture on the screen")
        except AssertionError:
            self.fail("the screen is not the darkened capture: %d off at %s" % seen[-1])

    def test_capture_shows_beneath_the_window_darkened_as_the_page_darkens_it(self):
        for beneath in ("at_once", "after"):
            with self.subTest(beneath=beneath), tempfile.TemporaryDirectory() as folder:
                label = "glass-" + beneath
                self.assertTrue(self.probe.order("open", label=label, page="probe.html", transparent=True,
                                                 decorations=False, position=[0, 0],
                                                 size=[WIDTH, HEIGHT])["ok"])
                path = os.path.join(folder, "capture.rgba")
                result = self.probe.order("capture", label=label, beneath=beneath, dim=DIM, file=path)
                self.assertTrue(result["ok"], result)
                self.assertEqual(result["value"], {"width": WIDTH, "height": HEIGHT})
                with open(path, "rb") as captured:
                    self.assertTrue(captured.read() == self.desktop, "the read pixels differ from the screen")

                self.wait_for_the_darkened_desktop()

                self.assertTrue(self.probe.order("close", label=label)["ok"])
                wait_until(lambda: self.xvfb.screen_pixels() == self.desktop, "the desktop as it was")


class WithoutCompositor(BackdropTests, unittest.TestCase):
    compositor = False


class WithCompositor(BackdropTests, unittest.TestCase):
    compositor = True


if __name__ == "__main__":
    unittest.main()
