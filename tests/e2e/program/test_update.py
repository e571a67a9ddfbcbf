"""The real program's update check against the local sharing service: the three outcomes of
"Procurar atualizações", the update menu with its entries, and the silent check at start-up."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import fixtures  # noqa: E402
from lib.build_tree import desktop_test_helper  # noqa: E402
from lib.resident import (ANY_PATH, FIRST_MENU, REFUSED, SETTINGS_TITLE, cancel_capture, update_menu,  # noqa: E402
                          write_settings)
from lib.tray import (WidgetReference, embedded_icon, menu_image, pick_menu_entry, picture_mismatch,  # noqa: E402
                      tooltip_image)
from lib.x_session import wait_until  # noqa: E402

CHECK_UPDATE = 2  # position in the first menu, separators left out
DO_UPDATE, CAPTURE, SETTINGS, QUIT = range(4)  # positions in the update menu
UP_TO_DATE = ("Vistrel", "Você já está na versão mais recente (v1.2.0).")
UNREADABLE = ("Vistrel", "Não foi possível verificar atualizações.")
NO_CONNECTION = ("Vistrel", "Sem conexão — não foi possível verificar atualizações.")
STARTUP_CHECK_WAIT = 45  # the check at start-up runs 5 s after it; the rest is room for a busy machine
QUIET = 0.7  # seconds in which an answered check would have shown its notification


def update_notification(version):
    return ("Vistrel — Atualização disponível!", "Versão %s disponível. Clique para baixar." % version)


class UpdateDesktop(unittest.TestCase):
    """A desktop with a tray host and notifications, and the sharing service that answers the checks."""

    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls)
        cls.panel = cls.session.start_tray()
        cls.notifications = fixtures.notifications(cls.session)
        cls.service = fixtures.sharing_service(cls, cls.session)
        cls.reference = WidgetReference(cls.session, desktop_test_helper())

    def start(self, home):
        """The program in `home`, deployed against the service."""
        write_settings(home)  # no first run, so no welcome among the notifications
        return fixtures.resident(self, self.session, home, self.service.deploy(home))


class UpdateCheckTest(UpdateDesktop):
    def setUp(self):
        self.service.reset()
        self.home = fixtures.user_home(self)
        self.opened = os.path.join(self.home.folder, "opened")
        self.home.install_url_handler(["http", "https"], self.opened)  # the browser: it only notes the links
        self.notifications.mark()
        self.program = self.start(self.home)
        self.icon = embedded_icon(self.session, self.panel, "vistrel")

    def version_requests(self):
        return self.service.requests("/api/version")

    def after_startup_check(self):
        """Waits until the check at start-up has asked the service (answered as the service's default,
        the running version, so it shows nothing)."""
        wait_until(self.version_requests, "the check at start-up", timeout=STARTUP_CHECK_WAIT)

    def check_now(self, status, body, **more):
        self.after_startup_check()
        self.service.answer("GET", "/api/version", status, body, **more)
        self.notifications.mark()
        pick_menu_entry(self.session, self.icon, CHECK_UPDATE)

    def opened_links(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().splitlines()

    def test_newer_version_installs_the_update_menu(self):
        link = self.service.base_url + "/baixar?de=1.2.0&para=1.3.0-beta"
        self.check_now(200, {"version": "1.3.0-beta", "download_url": link})
        self.assertEqual(self.notifications.wait_for(*update_notification("1.3.0-beta")),
                         [update_notification("1.3.0-beta")])
        request = self.version_requests()[-1]
        self.assertEqual((request["scheme"], request["method"], request["request_version"]),
                         ("https", "GET", "HTTP/1.1"))
        headers = {name.lower(): value for name, value in request["headers"]}
        self.assertEqual(headers.get("accept"), "*/*")
        self.assertNotIn("user-agent", headers)

        self.assertIsNone(picture_mismatch(menu_image(self.session, self.icon),
                                           self.reference.menu(update_menu("1.3.0-beta"))))
        tooltip = "Vistrel — Atualização v1.3.0-beta disponível!"
        self.assertIsNone(picture_mismatch(tooltip_image(self.session, self.icon), self.reference.tooltip(tooltip)))

        pick_menu_entry(self.session, self.icon, DO_UPDATE)
        self.assertEqual(wait_until(self.opened_links, "the download page to open"), [link])

        # Both menu handlers act on the shared entries: still one capture, one settings window.
        start = self.program.mark()
        pick_menu_entry(self.session, self.icon, CAPTURE)
        self.program.wait_for_log(ANY_PATH)
        cancel_capture(self.session, self.program)
        self.assertEqual(len(self.program.logs_since(start, REFUSED)), 1)
        pick_menu_entry(self.session, self.icon, SETTINGS)
        windows = wait_until(lambda: self.session.window_ids("--onlyvisible", "--name", SETTINGS_TITLE),
                             "the settings window")
        self.assertEqual(len(windows), 1)
        pick_menu_entry(self.session, self.icon, QUIT)
        self.assertEqual(self.program.exit_code(), 0)
        self.assertEqual(self.opened_links(), [link])  # opened once: one update menu handler

    def test_without_a_download_link_the_service_download_page_opens(self):
        self.check_now(200, {"version": "2", "download_url": None})
        self.notifications.wait_for(*update_notification("2"))
        pick_menu_entry(self.session, self.icon, DO_UPDATE)
        self.assertEqual(wait_until(self.opened_links, "the download page to open"),
                         [self.service.base_url + "/download"])

    def test_the_browser_gets_the_users_environment_without_the_programs_own_settings(self):
        self.check_now(200, {"version": "2", "download_url": None})
        self.notifications.wait_for(*update_notification("2"))
        pick_menu_entry(self.session, self.icon, DO_UPDATE)
        wait_until(self.opened_links, "the download page to open")
        with open(self.opened + ".env") as f:
            names = {line.partition("=")[0] for line in f.read().splitlines()}
        self.assertIn("XDG_CONFIG_HOME", names)
        self.assertFalse(names & {"WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_DISABLE_DMABUF_RENDERER",
                                  "WEBKIT_WEB_RENDER_DEVICE_FILE", "GDK_GL", "GLIBC_TUNABLES", "LD_PRELOAD"})

    def test_the_version_text_reaches_the_notification_service_as_plain_text(self):
        # The service may read a body as markup: what it receives has every markup character escaped.
        self.check_now(200, {"version": "9.<b>&amp;</b>"})
        self.notifications.wait_for(
            "Vistrel — Atualização disponível!", "Versão 9.&lt;b&gt;&amp;amp;&lt;/b&gt; disponível. Clique para baixar.")

    def test_same_version_and_failures_notify_and_keep_the_first_menu(self):
        cases = [
            ("same version, in an error status", dict(status=500, body={"version": "1.2.0"}), UP_TO_DATE),
            ("not found, as HTML", dict(status=404, body="<html>não</html>", content_type="text/html"),
             UNREADABLE),
            ("no version in the answer", dict(status=200, body={"download_url": "https://x.invalid/"}),
             UNREADABLE),
            ("connection dropped", dict(status=200, body="", action="close"), NO_CONNECTION),
        ]
        for name, answer, expected in cases:
            with self.subTest(name):
                self.check_now(answer.pop("status"), answer.pop("body"), **answer)
                self.assertEqual(self.notifications.wait_for(*expected), [expected])
        self.assertIsNone(picture_mismatch(menu_image(self.session, self.icon),
                                           self.reference.menu(FIRST_MENU)))

    def test_check_at_start_up_without_connection_is_silent(self):
        self.service.answer("GET", "/api/version", 200, "", action="close")  # well before its 5 s
        self.after_startup_check()
        time.sleep(QUIET)  # the answer is handled at once; a notification would be on its way
        self.notifications.barrier()
        self.assertEqual(self.notifications.new(), [])
        self.assertEqual(len(self.version_requests()), 1)
        self.assertIsNone(picture_mismatch(menu_image(self.session, self.icon),
                                           self.reference.menu(FIRST_MENU)))


class StartupFindsUpdateTest(UpdateDesktop):
    """A newer version found by the check at start-up is announced without being asked for."""

    def test_newer_version_at_start_up(self):
        self.service.answer("GET", "/api/version", 200, {"version": "1.10.0"})
        self.start(fixtures.user_home(self))
        wait_until(lambda: update_notification("1.10.0") in self.notifications.new(), "the update notification",
                   timeout=STARTUP_CHECK_WAIT)
        icon = embedded_icon(self.session, self.panel, "vistrel")
        self.assertIsNone(picture_mismatch(menu_image(self.session, icon),
                                           self.reference.menu(update_menu("1.10.0"))))

if __name__ == "__main__":
    unittest.main()
