"""The save dialog in the real program speaks the program's language: its buttons, read from
what the dialog tells assistive technology, are "_Cancelar" and "_Salvar" (mnemonics shown
without the underscore)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import accessibility, fixtures, overlay  # noqa: E402
from lib.resident import start_capture, write_settings  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

WIDTH, HEIGHT = 1024, 768
SELECTION = (200, 150, 520, 390)
TITLE = "Salvar Screenshot"


class SaveDialog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.session.start_accessibility()
        cls.home = fixtures.user_home(cls)
        write_settings(cls.home)
        cls.program = fixtures.resident(cls, cls.session, cls.home)

    def buttons(self):
        return accessibility.names(self.session, "vistrel", "push button", TITLE)

    def test_buttons_are_in_portuguese(self):
        start_capture(self.session, self.program)
        overlay.drag_select(self.session, *SELECTION)
        overlay.click_action(self.session, SELECTION, "save")
        dialog = wait_until(lambda: self.session.window_ids("--onlyvisible", "--name", "^%s$" % TITLE),
                            "the save dialog")[0]
        buttons = wait_until(lambda: [b for b in self.buttons() if b in ("Cancelar", "Salvar", "Cancel", "Save")],
                             "the dialog's buttons to be readable")
        self.assertEqual(sorted(buttons), ["Cancelar", "Salvar"])
        self.session.run("xdotool", "windowfocus", "--sync", dialog, "key", "Escape")
        wait_until(lambda: not self.session.window_exists(dialog), "the save dialog to close")


if __name__ == "__main__":
    unittest.main()
