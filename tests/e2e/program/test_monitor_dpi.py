"""Monitors of real physical sizes and desktops that set Xft.dpi: the pages keep one CSS pixel per
screen pixel, whatever the dpi. A drag over the capture copies exactly the screen region under it
(a zoomed page shows the capture shrunk or enlarged, so the copy is another region or another
size)."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import fixtures, overlay  # noqa: E402
from lib.x_session import WAIT  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
MONITOR = (0, 0, WIDTH, HEIGHT)
READY = r"overlay_ready: overlay-0 pronto e aguardando captura$"
SELECTION = (700, 300, 1300, 700)  # 600 x 400
# A render device named in the environment is left as it is: an empty name stands for a machine
# whose graphics device the web engine finds, where it zooms by Xft.dpi rather than by the monitor.
GPU = {"WEBKIT_WEB_RENDER_DEVICE_FILE": ""}
CASES = (
    # name, the monitor's millimetres, Xft.dpi (None: not set), environment
    ("24 inch, 92 dpi", (531, 299), None, {}),
    ("15.6 inch, 141 dpi", (344, 194), None, {}),
    ("14 inch, 158 dpi", (309, 174), None, {}),
    ("15.6 inch, Xft.dpi 192", (344, 194), 192, {}),
    ("96 dpi, Xft.dpi 120, graphics device", (508, 286), 120, GPU),
    ("14 inch, Xft.dpi 192, graphics device", (309, 174), 192, GPU),
)


class MonitorDpi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.desktop = cls.x.show_picture()

    def set_font_dpi(self, dpi):
        resources = b"Xft.dpi: %d\n" % dpi if dpi else b""
        subprocess.run(["xrdb", "-load", "-"], input=resources, env=self.x.env, check=True, timeout=WAIT)

    def test_a_drag_copies_the_region_under_it(self):
        for name, millimetres, font_dpi, environment in CASES:
            with self.subTest(name):
                self.x.set_monitors([MONITOR], [millimetres])
                self.set_font_dpi(font_dpi)
                program = fixtures.program(self, self.x, fixtures.user_home(self), extra_env=environment)
                try:
                    program.wait_for_log(READY)
                    launch = program.second_launch()
                    self.assertEqual(launch.returncode, 0, launch.stderr)
                    overlay.wait_for_input(self.x, MONITOR)
                    overlay.select_over(self.x, self.desktop, WIDTH, SELECTION)
                    left, top, right, bottom = SELECTION
                    overlay.click_action(self.x, SELECTION, "copy")
                    copied = overlay.wait_for_clipboard_image(self.x, right - left, bottom - top)
                    self.assertTrue(copied == overlay.crop(self.desktop, WIDTH, *SELECTION),
                                    "the copied image is not the region under the drag")
                finally:
                    program.stop()
                    self.set_font_dpi(None)


if __name__ == "__main__":
    unittest.main()
