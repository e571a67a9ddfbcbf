"""With a compositing manager a transparent window is mapped at once and shows what lies below."""
import unittest

from harness import Probe, XSession, wait_until, window_id


class Compositing(unittest.TestCase):
    def setUp(self):
        self.xvfb = XSession("800x600")
        self.xvfb.start_compositor()
        self.probe = Probe(self.xvfb.display)
        self.probe.wait_ready()

    def tearDown(self):
        self.probe.stop()
        self.xvfb.close()

    def pixel(self, x, y):
        return self.xvfb.screen_pixels(x, y, 1, 1)

    def test_transparent_window_is_mapped_and_see_through(self):
        common = dict(page="probe.html?s=listen", decorations=False, size=[200, 200])
        self.assertTrue(self.probe.order("open", label="glass", title="probe-glass", transparent=True,
                                         position=[100, 100], **common)["ok"])
        self.assertTrue(self.probe.order("open", label="solid", title="probe-solid", position=[400, 100],
                                         **common)["ok"])
        for label in ("glass", "solid"):
            self.probe.report(label, "listening")
        glass = window_id(self.xvfb, "probe-glass")
        self.assertIn("IsViewable", self.xvfb.run("xwininfo", "-id", glass))
        background = self.pixel(10, 10)
        # The opaque window shows its page's white background; the transparent one the desktop.
        wait_until(lambda: self.pixel(450, 150) != background)
        wait_until(lambda: self.pixel(150, 150) == background)


if __name__ == "__main__":
    unittest.main()
