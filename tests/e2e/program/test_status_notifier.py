"""The tray icon of the real program as a StatusNotifierItem, read and clicked by a tray host over
D-Bus: its properties, a left click, the menu and its entries, the update menu that replaces it, and
the move to the classic tray and back when the host's watcher goes and comes."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib.build_tree import SOURCE_ROOT  # noqa: E402
from lib.overlay import png_rgba  # noqa: E402
from lib import fixtures  # noqa: E402
from lib.resident import (ANY_PATH, FIRST_MENU, SETTINGS_TITLE, cancel_capture, update_menu,  # noqa: E402
                          write_settings)
from lib.status_notifier import ITEM, MENU, StatusNotifierHost  # noqa: E402
from lib.tray import embedded_icon  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

UPDATE_MENU = update_menu("1.3.0")
TOOLTIP = "Vistrel — PrintScreen ou Ctrl+Shift+S"
QUIET = 0.7  # seconds in which a wrongly started capture would have logged
STARTUP_CHECK_WAIT = 45  # the update check at start-up runs 5 s after it; the rest is room for a busy machine


def tray_image_argb():
    with open(os.path.join(SOURCE_ROOT, "icons", "tray-32x32.png"), "rb") as f:
        rgba = png_rgba(f.read())
    argb = bytearray(len(rgba))
    for channel, source in enumerate((3, 0, 1, 2)):
        argb[channel::4] = rgba[source::4]
    return list(argb)


class StatusNotifierTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls)
        cls.session.start_bus()
        cls.panel = cls.session.start_tray()  # the classic tray, where the icon goes without a watcher
        cls.host = StatusNotifierHost(cls.session)
        fixtures.when_done(cls, cls.host.close)
        cls.service = fixtures.sharing_service(cls, cls.session)

    def setUp(self):
        self.service.reset()
        self.start(self.new_home())

    def new_home(self):
        home = fixtures.user_home(self)
        write_settings(home)
        return home

    def start(self, home):
        self.host.mark()
        self.program = fixtures.resident(self, self.session, home, self.service.deploy(home))
        self.item = self.host.wait_for_item()

    def entries(self):
        return [label for _id, label in self.item.menu_entries()]

    def classic_icon_shown(self):
        return '("vistrel"' in self.session.run("xwininfo", "-tree", "-id", self.panel)

    def test_properties_describe_the_icon(self):
        properties = self.item.properties()
        self.assertEqual({name: properties[name] for name in ("Id", "Title", "Category", "Status", "IconName",
                                                                "ItemIsMenu")},
                         {"Id": "vistrel", "Title": "Vistrel", "Category": "ApplicationStatus", "Status": "Active",
                          "IconName": "", "ItemIsMenu": False})  # not installed: no themed icon to name
        self.assertEqual(properties["IconPixmap"], [[32, 32, tray_image_argb()]])
        self.assertEqual(properties["ToolTip"], ["", [], TOOLTIP, ""])
        self.assertFalse(self.classic_icon_shown())

    def test_an_installed_icon_is_named(self):
        self.program.stop()
        home = self.new_home()
        icons = os.path.join(home.env["XDG_DATA_HOME"], "icons", "hicolor", "32x32", "apps")
        os.makedirs(icons)
        shutil.copy(os.path.join(SOURCE_ROOT, "icons", "32x32.png"), os.path.join(icons, "vistrel.png"))
        self.start(home)
        self.assertEqual(self.item.properties()["IconName"], "vistrel")

    def test_activate_captures_and_the_other_clicks_do_not(self):
        self.item.call("SecondaryActivate", "(4, 4)")
        self.item.call("Scroll", "(120, 'vertical')")
        self.program.expect_no_log(ANY_PATH, QUIET)
        self.item.activate()
        self.program.wait_for_log(ANY_PATH)
        cancel_capture(self.session, self.program)

    def test_menu_entries_and_their_clicks(self):
        self.assertEqual(self.entries(), FIRST_MENU)
        self.item.click("Capturar Tela")
        self.program.wait_for_log(ANY_PATH)
        cancel_capture(self.session, self.program)
        self.item.click("Configurações")
        windows = wait_until(lambda: self.session.window_ids("--onlyvisible", "--name", SETTINGS_TITLE),
                             "the settings window")
        self.assertEqual(len(windows), 1)
        self.item.click("Sair")
        self.assertEqual(self.program.exit_code(), 0)

    def test_update_menu_replaces_the_menu_and_the_tooltip(self):
        wait_until(lambda: self.service.requests("/api/version"), "the check at start-up", timeout=STARTUP_CHECK_WAIT)
        self.service.answer("GET", "/api/version", 200, {"version": "1.3.0"})
        self.host.mark()
        self.item.click("Procurar atualizações")
        self.host.wait_for_signal(MENU, "LayoutUpdated")
        self.host.wait_for_signal(ITEM, "NewToolTip")
        self.assertEqual(self.entries(), UPDATE_MENU)
        self.assertEqual(self.item.properties()["ToolTip"][2], "Vistrel — Atualização v1.3.0 disponível!")
        self.item.click("Sair")
        self.assertEqual(self.program.exit_code(), 0)

    def test_the_icon_moves_to_the_classic_tray_and_back_with_the_watcher(self):
        self.host.release()
        embedded_icon(self.session, self.panel, "vistrel")
        self.host.wait_for_event(lambda e: e["event"] == "unregistered" and e["service"] == self.item.service,
                                 "the item to leave")
        self.host.own()
        self.item = self.host.wait_for_item()
        wait_until(lambda: not self.classic_icon_shown(), "the classic icon to go")
        self.assertEqual(self.entries(), FIRST_MENU)
        self.item.activate()
        self.program.wait_for_log(ANY_PATH)
        cancel_capture(self.session, self.program)

    def test_a_refused_registration_leaves_the_classic_icon(self):
        self.host.release()
        self.program.wait_for_log(r'bandeja: ícone "main-tray" XEmbed$')
        self.host.refuse()
        self.addCleanup(self.host.refuse, False)
        self.host.own()
        self.host.wait_for_event(lambda e: e["event"] == "refused", "the registration")
        self.program.wait_for_log(r"\[WARN\] bandeja: StatusNotifierItem indisponível: o registro foi recusado")
        self.program.wait_for_log(r'bandeja: ícone "main-tray" XEmbed$')
        icon = embedded_icon(self.session, self.panel, "vistrel")
        self.session.run("xdotool", "mousemove", "--window", icon, "8", "8", "click", "1")
        self.program.wait_for_log(ANY_PATH)
        cancel_capture(self.session, self.program)


if __name__ == "__main__":
    unittest.main()
