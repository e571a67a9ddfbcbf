"""Sharing a selection in the real program: upload to the local sharing service, copy, and save
through the save dialog, with the notifications and the status badge that report them."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import badge, fixtures, overlay  # noqa: E402
from lib.resident import ANY_PATH, REFUSED, start_capture, write_settings  # noqa: E402
from lib.save_dialog import fill_name_field  # noqa: E402
from lib.sharing_service import API_KEY  # noqa: E402
from lib.tray import windows_of_type  # noqa: E402
from lib.x_session import ButtonWatcher, wait_until  # noqa: E402

WIDTH, HEIGHT = 1280, 800
SELECTION = (200, 150, 520, 390)
# Near the primary monitor's lower right corner: 160×40, 16 px from the right, 56 px above the bottom,
# with room around it.
BADGE = badge.window(WIDTH, HEIGHT)
LINK_COPIED = ("Vistrel", "Link copiado para o clipboard!")
IMAGE_COPIED = ("Vistrel", "Imagem copiada!")
IMAGE_SAVED = ("Vistrel", "Imagem salva!")
# What the badge shows for each outcome.
BADGE_LINK_COPIED = "Link copiado!"
BADGE_UPLOAD_FAILED = "Erro no upload"
SERVICE_ANSWER = {"url": "https://share.invalid/s/abc", "raw_url": "https://share.invalid/i/abc", "ext": "png",
                  "views": 0}
SAVE_DIALOG = "^Salvar Screenshot$"


class SharingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.session.start_compositor()
        cls.notifications = fixtures.notifications(cls.session)
        cls.service = fixtures.sharing_service(cls, cls.session)
        cls.desktop = cls.session.show_picture()
        cls.expected = overlay.crop(cls.desktop, WIDTH, *SELECTION)
        # An ordinary window under the place of the badge, to see where clicks on the badge go.
        cls.under_badge = ButtonWatcher(cls.session, BADGE[0] - 20, BADGE[1] - 20, BADGE[2] + 40, BADGE[3] + 40)

    def setUp(self):
        self.service.reset()
        self.service.answer("POST", "/api/upload", 200, SERVICE_ANSWER)
        self.home = fixtures.user_home(self)
        write_settings(self.home)  # no first run: no welcome among the notifications
        self.program = fixtures.resident(self, self.session, self.home, self.service.deploy(self.home))
        self.badge = None  # what the place of the badge showed since the last click

    # ---------------------------------------------------------------- helpers

    def select(self, action):
        """Starts a capture, selects SELECTION and clicks `action` on its bar."""
        self.program.mark()
        start_capture(self.session, self.program)
        (self.capture_window,) = self.windows_at(0, 0, WIDTH, HEIGHT)
        overlay.drag_select(self.session, *SELECTION)
        self.click(action)

    def click(self, action):
        self.notifications.mark()
        if self.badge:
            self.badge.stop()
        self.badge = badge.Watch(self.session, BADGE)
        self.addCleanup(self.badge.stop)
        overlay.click_action(self.session, SELECTION, action)

    def windows_at(self, left, top, width, height):
        return [window for window, line, x, y, w, h in self.session.child_windows()
                if '("vistrel"' in line and (x, y, w, h) == (left, top, width, height)
                and self.session.is_viewable(window)]

    def overlay_shown(self):
        """Whether the window of this capture's overlay is on screen."""
        return self.session.is_viewable(self.capture_window)

    def capture_ended(self):
        wait_until(lambda: not self.session.window_exists(self.capture_window), "the capture's overlay to close")

    def badge_shows(self, outcome):
        """The badge that the last click brought shows the text of `outcome` with its mark on screen,
        and goes. It shows it clean: no trace of the spinner and of "Upando..." that it showed first,
        the text clear of the box's edge, and the box's shadow fading out before the window ends."""
        try:
            seen = self.badge.wait_for(outcome)
        except AssertionError as missed:  # with the program's account, for a failure seen only on a busy machine
            raise AssertionError("%s\n%s" % (missed, self.program.describe())) from None
        frame = [sight for sight in seen if badge.closest(sight.text) == outcome][-1].frame
        self.assertLessEqual(badge.ghost_of_the_spinner(frame), 4, "a ghost of the spinner around the mark")
        self.assertGreaterEqual(badge.text_room(frame), 12, "the text runs into the box's edge")
        shadow = [sum(colour) for colour in badge.shadow_below(frame)]
        steps = [abs(a - b) for a, b in zip(shadow, shadow[1:])]
        self.assertLessEqual(max(steps), 3 * 16, "a hard edge in the shadow: %r" % shadow)
        self.assertGreaterEqual(shadow[-1], 3 * 250, "the shadow is cut by the window's edge: %r" % shadow)
        wait_until(lambda: not self.windows_at(*BADGE), "the badge to close")

    def clipboard_text(self):
        return self.session.run("xclip", "-selection", "clipboard", "-o", check=False)

    def set_settings(self, **changes):
        write_settings(self.home, **changes)  # read afresh by every command

    def save_dialog(self):
        return wait_until(lambda: self.session.window_ids("--onlyvisible", "--name", SAVE_DIALOG), "the save dialog")[0]

    def answer_save_dialog(self, path, replace=False):
        """Puts a full path into the save dialog and accepts it (and the question whether to
        replace an existing file)."""
        dialog = self.save_dialog()
        fill_name_field(self.session, dialog, path)
        self.session.run("xdotool", "key", "Return")

        def dialog_done():
            if not self.session.window_ids("--onlyvisible", "--name", SAVE_DIALOG):
                return "closed"
            if self.question():
                return "question"
            # The list of name completions may take a Return for itself; while it is open it has the keys.
            if windows_of_type(self.session, "COMBO"):
                self.session.run("xdotool", "key", "Return")
            return None
        self.assertEqual(wait_until(dialog_done, "the dialog to take the path"), "question" if replace else "closed")
        if replace:
            self.session.run("xdotool", "windowfocus", "--sync", self.question()[0], "key", "Return")
            wait_until(lambda: not self.session.window_ids("--onlyvisible", "--name", SAVE_DIALOG),
                       "the save dialog to close")

    def question(self):
        """The save dialog's question whether to replace a file: the program's other dialog window."""
        dialogs = set(self.session.window_ids("--onlyvisible", "--name", SAVE_DIALOG))
        return [w for w in self.session.window_ids("--onlyvisible", "--classname", "vistrel")
                if w not in dialogs and "_NET_WM_WINDOW_TYPE_DIALOG" in
                self.session.run("xprop", "-id", w, "_NET_WM_WINDOW_TYPE", check=False)]

    def copy_still_works(self):
        """The capture goes on: the overlay is back as it was, and a copy of its selection gets through."""
        wait_until(self.overlay_shown, "the overlay to come back")
        self.click("copy")
        copied = overlay.wait_for_clipboard_image(self.session, *self.size())
        self.assertTrue(copied == self.expected, "the copied image differs from the screen")
        self.notifications.wait_for(*IMAGE_COPIED)
        self.badge_shows(IMAGE_COPIED[1])

    def size(self):
        return SELECTION[2] - SELECTION[0], SELECTION[3] - SELECTION[1]

    def uploads(self):
        return self.service.requests("/api/upload")

    # ---------------------------------------------------------------- upload

    def test_upload_sends_the_region_and_hands_over_the_link(self):
        self.select("upload")
        self.badge_shows(BADGE_LINK_COPIED)
        self.assertEqual(self.notifications.wait_for(*LINK_COPIED), [LINK_COPIED])
        self.assertEqual(self.clipboard_text(), SERVICE_ANSWER["url"])
        self.capture_ended()

        (request,) = self.uploads()
        self.assertEqual((request["scheme"], request["method"], request["request_version"]),
                         ("https", "POST", "HTTP/1.1"))
        headers = {name.lower(): value for name, value in request["headers"]}
        self.assertEqual(headers["x-api-key"], API_KEY)
        self.assertTrue(headers["content-type"].startswith("multipart/form-data; boundary="), headers)
        (part,) = request["parts"]
        self.assertEqual((part["name"], part["filename"], part["content_type"]),
                         ("image", "screenshot.png", "image/png"))
        png = bytes.fromhex(part["content_hex"])
        self.assertEqual(overlay.png_size(png), self.size())
        self.assertTrue(overlay.png_rgba(png) == self.expected, "the uploaded image differs from the screen")

    def test_upload_settings_and_failure(self):
        # Agent mode hands over the direct link; the service's extra member is skipped.
        self.set_settings(agentMode=True)
        self.select("upload")
        self.notifications.wait_for(*LINK_COPIED)
        self.assertEqual(self.clipboard_text(), SERVICE_ANSWER["raw_url"] + ".png")
        self.badge_shows(BADGE_LINK_COPIED)

        # A refusal of the service: the link on the clipboard stays, nothing is announced but the badge,
        # which lets clicks through to the window below and never takes the keyboard.
        self.service.answer("POST", "/api/upload", 500, {"error": "Cota excedida"})
        self.program.wait_for_log(r"overlay_ready: overlay-0 pronto")
        self.select("upload")
        (badge,) = wait_until(lambda: self.windows_at(*BADGE), "the badge")
        presses = self.under_badge.presses()
        self.session.run("xdotool", "mousemove", str(BADGE[0] + 80), str(BADGE[1] + 20), "click", "1")
        wait_until(lambda: self.under_badge.presses() > presses, "the click to reach the window under the badge")
        self.assertNotEqual(self.session.run("xdotool", "getwindowfocus", check=False).strip(), str(badge))
        wait_until(lambda: not self.windows_at(*BADGE), "the badge to close")
        self.notifications.barrier()
        self.assertEqual(self.notifications.new(), [])
        self.assertEqual(self.clipboard_text(), SERVICE_ANSWER["raw_url"] + ".png")

        # Notifications off: the link is handed over in silence, the badge still shows.
        self.service.answer("POST", "/api/upload", 200, SERVICE_ANSWER)
        self.set_settings(showNotification=False)
        self.program.wait_for_log(r"overlay_ready: overlay-0 pronto")
        self.select("upload")
        self.badge_shows(BADGE_LINK_COPIED)
        self.assertEqual(self.clipboard_text(), SERVICE_ANSWER["url"])
        self.notifications.barrier()
        self.assertEqual(self.notifications.new(), [])
        self.assertEqual(len(self.uploads()), 3)

    def test_failed_upload_shows_its_failure_on_the_badge(self):
        # A slow answer: the badge shows its spinner first, which must leave no trace.
        self.service.answer("POST", "/api/upload", 500, {"error": "Cota excedida"}, delay=1.0)
        self.select("upload")
        self.badge_shows(BADGE_UPLOAD_FAILED)
        self.capture_ended()

    def test_a_link_the_clipboard_refuses_is_not_announced_as_copied(self):
        # The desktop's clipboard takes no text with a NUL in it: this link cannot be copied.
        self.service.answer("POST", "/api/upload", 200, dict(SERVICE_ANSWER, url="https://share.invalid/s/a\0b"))
        self.select("upload")
        self.badge_shows(BADGE_UPLOAD_FAILED)
        self.program.wait_for_log(r'upload_image: link "https://share.invalid/s/a\\x00b" não copiado: '
                                  r'o texto contém um byte NUL ou não é UTF-8 válido$')
        self.notifications.barrier()
        self.assertEqual(self.notifications.new(), [])

    # ---------------------------------------------------------------- copy

    def test_copy_puts_the_region_on_the_clipboard(self):
        self.select("copy")
        copied = overlay.wait_for_clipboard_image(self.session, *self.size())
        self.assertTrue(copied == self.expected, "the copied image differs from the screen")
        self.assertEqual(self.notifications.wait_for(*IMAGE_COPIED), [IMAGE_COPIED])
        self.badge_shows(IMAGE_COPIED[1])
        self.capture_ended()

        # Notifications off: the badge alone reports.
        self.set_settings(showNotification=False)
        self.program.wait_for_log(r"overlay_ready: overlay-0 pronto")
        self.select("copy")
        self.badge_shows(IMAGE_COPIED[1])
        self.notifications.barrier()
        self.assertEqual(self.notifications.new(), [])

    # ---------------------------------------------------------------- save

    def test_save_writes_the_bytes_the_page_made(self):
        self.select("upload")  # the service keeps the bytes of the same selection, as the page encodes it
        self.badge_shows(BADGE_LINK_COPIED)
        (request,) = self.uploads()
        uploaded = bytes.fromhex(request["parts"][0]["content_hex"])

        self.program.wait_for_log(r"overlay_ready: overlay-0 pronto")
        target = os.path.join(self.home.folder, "capturas", "tela sem extensão")
        os.makedirs(os.path.dirname(target))
        self.select("save")
        self.save_dialog()
        self.assertFalse(self.overlay_shown(), "the overlay was not hidden for the save dialog")
        self.answer_save_dialog(target)
        self.assertEqual(self.notifications.wait_for(*IMAGE_SAVED), [IMAGE_SAVED])
        self.badge_shows(IMAGE_SAVED[1])
        with open(target, "rb") as f:
            self.assertTrue(f.read() == uploaded, "the saved file differs from what the page made")
        self.capture_ended()

    def test_dismissed_dialog_brings_the_capture_back(self):
        self.select("save")
        self.session.run("xdotool", "windowfocus", "--sync", self.save_dialog(), "key", "Escape")
        wait_until(self.overlay_shown, "the overlay to come back")
        start = self.program.mark()
        self.session.run("xdotool", "key", "Print")
        self.program.wait_for_log(REFUSED)
        self.program.wait_for_log(REFUSED)  # the key's release
        self.assertEqual(self.program.logs_since(start, ANY_PATH), [])
        self.copy_still_works()

    def immutable(self, path):
        """No name can be made, changed or removed in a folder made immutable, by root either (the
        tests run as root, whom permissions do not stop); the files in it stay writable."""
        if subprocess.run(["chattr", "+i", path], capture_output=True).returncode != 0:
            self.skipTest("chattr +i is not possible here")
        self.addCleanup(subprocess.run, ["chattr", "-i", path], check=True)

    def existing_file(self, folder_name):
        """A file with old content in a folder of its own, both new."""
        folder = os.path.join(self.home.folder, folder_name)
        os.makedirs(folder)
        path = os.path.join(folder, "existente.png")
        with open(path, "wb") as f:
            f.write(b"conteudo anterior")
        return path

    def saved_selection(self, path):
        with open(path, "rb") as f:
            data = f.read()
        return overlay.png_size(data) == self.size() and overlay.png_rgba(data) == self.expected

    def test_save_over_a_writable_file_in_a_folder_that_takes_no_new_file(self):
        existing = self.existing_file("somente leitura")
        folder = os.path.dirname(existing)
        self.immutable(folder)

        self.select("save")
        self.answer_save_dialog(existing, replace=True)
        self.assertEqual(self.notifications.wait_for(*IMAGE_SAVED), [IMAGE_SAVED])
        self.badge_shows(IMAGE_SAVED[1])
        self.capture_ended()
        self.assertTrue(self.saved_selection(existing), "the file does not hold the selection")
        self.assertEqual(os.listdir(folder), ["existente.png"])

    def test_save_over_a_file_with_another_hard_link_changes_both_names(self):
        existing = self.existing_file("capturas")
        other_name = os.path.join(self.home.folder, "outra pasta", "mesmo arquivo.png")
        os.makedirs(os.path.dirname(other_name))
        os.link(existing, other_name)

        self.select("save")
        self.answer_save_dialog(existing, replace=True)
        self.assertEqual(self.notifications.wait_for(*IMAGE_SAVED), [IMAGE_SAVED])
        self.badge_shows(IMAGE_SAVED[1])
        self.assertTrue(self.saved_selection(other_name), "the other name kept the old content")
        self.assertTrue(os.path.samefile(existing, other_name), "the name was given a new file")
        self.assertEqual(os.listdir(os.path.dirname(existing)), ["existente.png"])

    def test_failed_write_keeps_the_existing_file_and_the_capture(self):
        existing = self.existing_file("somente leitura")
        folder = os.path.dirname(existing)
        self.immutable(existing)
        self.immutable(folder)

        self.select("save")
        self.answer_save_dialog(existing, replace=True)
        self.copy_still_works()
        with open(existing, "rb") as f:
            self.assertEqual(f.read(), b"conteudo anterior")
        self.assertEqual(os.listdir(folder), ["existente.png"])


if __name__ == "__main__":
    unittest.main()
