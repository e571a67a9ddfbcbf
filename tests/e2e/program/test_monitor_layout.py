"""The monitor layout changes while the program waits between captures (a monitor moved and
resized, one added, two resized, one removed): the next capture's overlays cover the monitors as
they are now, and a drag on each monitor copies exactly the screen region under it, whether a
second launch or the hotkey (which freezes the input at its press) starts the capture."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import fixtures, overlay  # noqa: E402

WIDTH, HEIGHT = 1600, 1000
FIRST = ((0, 0, WIDTH, HEIGHT),)
LAYOUTS = (  # each follows the one before; x, y, width, height in the order XRandR lists them
    ("one monitor moved and resized", ((400, 200, 800, 600),)),
    ("a monitor added", ((0, 0, 800, 1000), (800, 0, 800, 1000))),
    ("both resized", ((0, 100, 700, 900), (700, 0, 900, 1000))),
    ("one removed", ((200, 100, 1200, 800),)),
)
READY = r"overlay_ready: {} pronto e aguardando captura$"


def second_launch(test):
    launch = test.program.second_launch()
    test.assertEqual(launch.returncode, 0, launch.stderr)


def hotkey(test):
    test.x.run("xdotool", "key", "Print")


TRIGGERS = (("second launch", second_launch), ("PrintScreen", hotkey))


def labels(monitors):
    return ["overlay-%d" % index for index in range(len(monitors))]


class LayoutChangedWhileIdle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.x.set_monitors(FIRST)
        cls.desktop = cls.x.show_picture()
        cls.program = fixtures.program(cls, cls.x, fixtures.user_home(cls))
        cls.program.wait_for_logs(*[READY.format(label) for label in labels(FIRST)])

    def copy_from(self, trigger, monitors, index):
        """One capture started by `trigger`; a drag on monitor `index` copies what lies under it."""
        names = labels(monitors)
        start = self.program.mark()
        trigger(self)
        self.program.wait_for_logs(*[r"show_overlay: {}$".format(label) for label in names])
        last = self.program.logs_since(start, r"show_overlay: ")[-1].rsplit(" ", 1)[1]
        overlay.wait_for_input(self.x, monitors[names.index(last)])
        x, y, _, _ = monitors[index]
        selection = (x + 100, y + 100, x + 400, y + 350)
        overlay.select_over(self.x, self.desktop, WIDTH, selection)
        self.program.mark()  # the pages made for this capture were ready before the copy
        overlay.click_action(self.x, selection, "copy")
        copied = overlay.wait_for_clipboard_image(self.x, 300, 250)
        self.assertTrue(copied == overlay.crop(self.desktop, WIDTH, *selection),
                        "the copied image is not the region under the drag")
        self.program.wait_for_logs(*[READY.format(label) for label in names])

    def test_the_next_capture_follows_the_layout(self):
        # The last layout differs from the first: each trigger's first capture makes its overlays anew.
        for trigger_name, trigger in TRIGGERS:
            for name, monitors in LAYOUTS:
                self.x.set_monitors(monitors)
                for index in range(len(monitors)):
                    with self.subTest(name, trigger=trigger_name, monitor=index):
                        self.copy_from(trigger, monitors, index)


if __name__ == "__main__":
    unittest.main()
