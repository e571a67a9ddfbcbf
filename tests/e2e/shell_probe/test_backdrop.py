"""A monitor's capture shown beneath a transparent window over it: the screen's own pixels,
darkened on the screen as the overlay page darkens them (a layer of black at 0.45 over them), and
nothing beside it changed; with and without a compositor."""
import os
import sys
import tempfile
import unittest

from harness import ProbeSession, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib.overlay import crop  # noqa: E402

WIDTH, HEIGHT = 640, 400
# The second monitor, where the window goes: a capture of the wrong place would show.
MONITOR = (1, 240, 0, WIDTH - 240, HEIGHT)  # index, x, y, width, height
DIM = 0.45
TOLERANCE = 2  # per channel, as between the page's drawing and the darkened desktop
# Channel values over the whole range, in no channel order: a wrong darkening, a channel swap,
# a lost alpha or a shifted copy shows.
COLOURS = (b"\xff\x80\x10", b"\x10\x40\xc0", b"\x00\xfe\x7f", b"\xc8\x33\xe1", b"\x01\x9a\xff")


def worst_pixel(screen, desktop, width):
    """The pixel of an area `width` wide whose colour is furthest from the desktop's darkened,
    and that distance."""
    worst, where = 0, 0
    for i in range(0, len(desktop), 4):
        off = max(abs(screen[i + c] - round(desktop[i + c] * (1 - DIM))) for c in range(3))
        if off > worst:
            worst, where = off, i // 4
    return worst, (where % width, where // width)


class Backdrop(ProbeSession):
    """Without a compositor; the subclass below with one."""
    screen = "%dx%d" % (WIDTH, HEIGHT)
    compositor = False

    @classmethod
    def prepare_screen(cls, xvfb):
        _, x, y, width, height = MONITOR
        xvfb.set_monitors([(0, 0, x, HEIGHT), (x, y, width, height)])
        cls.desktop = xvfb.show_picture(colours=COLOURS)
        if cls.compositor:
            xvfb.start_compositor()

    def wait_for_the_darkened_monitor(self):
        _, x, y, width, height = MONITOR
        beneath = crop(self.desktop, WIDTH, x, y, x + width, y + height)
        seen = []
        try:
            wait_until(lambda: seen.append(worst_pixel(self.xvfb.screen_pixels(x, y, width, height), beneath, width))
                       or seen[-1][0] <= TOLERANCE, "the darkened capture on the screen")
        except AssertionError:
            self.fail("the monitor is not its darkened capture: %d off at %s" % seen[-1])
        self.assertTrue(self.xvfb.screen_pixels(0, 0, x, HEIGHT) == crop(self.desktop, WIDTH, 0, 0, x, HEIGHT),
                        "the other monitor changed")

    def close(self, label):
        self.assertTrue(self.probe.order("close", label=label)["ok"])
        wait_until(lambda: self.xvfb.screen_pixels() == self.desktop, "the desktop as it was")

    def test_shown_straight_from_the_read(self):
        label = "glass"
        index, x, y, width, height = MONITOR
        self.assertTrue(self.probe.order("open", label=label, page="probe.html", transparent=True, decorations=False,
                                         position=[x, y], size=[width, height])["ok"])
        self.addCleanup(self.close, label)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "capture.rgba")
            result = self.probe.order("capture", label=label, beneath=True, index=index, dim=DIM, file=path)
            self.assertTrue(result["ok"], result)
            self.assertEqual(result["value"], {"width": width, "height": height})
            with open(path, "rb") as captured:
                self.assertTrue(captured.read() == crop(self.desktop, WIDTH, x, y, x + width, y + height),
                                "the read pixels differ from the screen")
        self.wait_for_the_darkened_monitor()


class WithCompositor(Backdrop):
    compositor = True


if __name__ == "__main__":
    unittest.main()
