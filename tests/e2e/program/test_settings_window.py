"""The settings window of the real program as drawn with this desktop's fonts: every line shows
whole at its fixed size, and its texts are those of this platform; it comes back when its web
process dies."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import faults, fixtures  # noqa: E402
from lib.resident import SETTINGS_TITLE  # noqa: E402
from lib.tray import embedded_icon, pick_menu_entry, settled_image  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

SETTINGS_ENTRY = 1  # "Configurações", after "Capturar Tela"
BACKGROUND = (10, 10, 15)  # the page's background, #0a0a0f
LINK_GREEN = (5, 125, 87)  # the site link's text colour over the background
ACCENT = (1, 241, 164)
NOTIFICATIONS_BOX = (49, 142)  # the middle of the second row's checkbox, checked by default
UNCHECKED_BOXES = [(49, 192), (49, 241)]  # the third and fourth rows' checkboxes, cleared by default
PAGE_PADDING = 16  # pixels of background that at least stay under the last line
# The site link names the deployment's host; this one refuses at once whatever asks it.
DEPLOYMENT = {"base_url": "http://vistrel.localhost:9", "upload_api_key": "e2e-" + "k" * 36}


def rows_of(image):
    width, height, pixels = image
    return [[tuple(pixels[(y * width + x) * 4:(y * width + x) * 4 + 3]) for x in range(width)] for y in range(height)]


def near(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class SettingsWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls)
        panel = cls.session.start_tray()
        home = fixtures.user_home(cls)
        os.makedirs(home.config_folder)
        with open(os.path.join(home.config_folder, "deployment.json"), "w") as f:
            json.dump(DEPLOYMENT, f)
        cls.program = fixtures.resident(cls, cls.session, home)
        pick_menu_entry(cls.session, embedded_icon(cls.session, panel, "vistrel"), SETTINGS_ENTRY)
        cls.window = cls.settings_window()

    @classmethod
    def settings_window(cls):
        return wait_until(lambda: cls.session.window_ids("--onlyvisible", "--name", SETTINGS_TITLE),
                          "the settings window")[0]

    def drawn_image(self):
        """The window's pixels once its page is drawn (the version answered and the link named)."""
        def page_drawn():
            image = settled_image(self.session, self.window)
            rows = rows_of(image)
            return any(near(colour, LINK_GREEN) for row in rows for colour in row) and image
        return wait_until(page_drawn, "the settings page to be drawn")

    def test_every_line_shows_whole_down_to_the_footer(self):
        width, height, _ = image = self.drawn_image()
        self.assertEqual((width, height), (380, 380))
        rows = rows_of(image)
        content = [y for y, row in enumerate(rows) if any(colour != BACKGROUND for colour in row)]
        last = content[-1]
        self.assertLessEqual(last, height - 1 - PAGE_PADDING, "the page runs to the window's bottom edge")
        # The last line is the footer's: the site link at the right.
        footer_rows = rows[last - 10:last + 1]
        self.assertTrue(any(near(colour, LINK_GREEN) for row in footer_rows for colour in row[width // 2:]),
                        "the site link is not the last line")

    def test_start_at_login_label_names_the_system(self):
        self.drawn_image()
        self.session.run("xdotool", "windowfocus", "--sync", self.window)
        self.session.run("xdotool", "key", "--window", self.window, "ctrl+a", "ctrl+c")
        text = wait_until(lambda: self.session.run("xclip", "-selection", "clipboard", "-o", check=False),
                          "the page's text on the clipboard")
        self.assertIn("Iniciar com o sistema", text)
        self.assertNotIn("Windows", text)

    def notifications_box_checked(self):
        """Whether the box of "Mostrar notificações" shows the accent colour of a checked box."""
        rows = rows_of(settled_image(self.session, self.window))
        x, y = NOTIFICATIONS_BOX
        return sum(near(colour, ACCENT) for row in rows[y - 10:y + 10] for colour in row[x - 10:x + 10]) > 20

    def test_a_cleared_box_reads_as_a_box_on_its_row(self):
        rows = rows_of(self.drawn_image())
        for x, y in UNCHECKED_BOXES:
            area = [colour for row in rows[y - 10:y + 11] for colour in row[x - 10:x + 11]]
            row_ground = rows[y][x + 14]  # between the box and its label
            # Its outline stands out from the row: light, not a dark square on the dark row.
            outline = [colour for colour in area if sum(colour) >= sum(row_ground) + 3 * 60]
            self.assertGreaterEqual(len(outline), 40, "the box at %r hardly shows: %r" % ((x, y), max(area, key=sum)))
            # And it is empty: nothing of the accent colour of a checked box.
            self.assertFalse(any(near(colour, ACCENT, 60) for colour in area), "the box at %r looks checked" % ((x, y),))

    def test_right_click_opens_no_menu(self):
        self.drawn_image()
        self.assertTrue(self.notifications_box_checked())
        windows_before = {window for window, *_ in self.session.child_windows()}
        self.session.run("xdotool", "mousemove", "--window", self.window, "150", "190", "click", "3")
        # A left click afterwards reaches the page (an open menu would take it): it clears the box.
        self.session.run("xdotool", "mousemove", "--window", self.window, "150", str(NOTIFICATIONS_BOX[1]),
                         "click", "1")
        wait_until(lambda: not self.notifications_box_checked(), "the box to be cleared")
        new_windows = {window for window, *_ in self.session.child_windows()} - windows_before
        self.assertEqual(new_windows, set(), self.session.run("xwininfo", "-root", "-children"))

    def test_web_process_death_brings_the_window_back_drawn_anew(self):
        self.drawn_image()
        dead = self.window
        faults.kill_web_processes(self.program)
        self.program.wait_for_log(r"\[ERROR\] config: página perdida \(processo web [^)]*\); janela reaberta$")
        wait_until(lambda: not self.session.window_exists(dead), "the dead page's window to close")
        type(self).window = self.settings_window()
        width, height, _ = self.drawn_image()  # its page asked the program again for what it shows
        self.assertEqual((width, height), (380, 380))


if __name__ == "__main__":
    unittest.main()
