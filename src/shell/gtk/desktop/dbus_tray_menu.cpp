#include "shell/gtk/desktop/dbus_tray_menu.hpp"

#include <gio/gio.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>

namespace vistrel::shell::desktop {

namespace {

struct ClickTarget {
    Tray::MenuHandler on_menu;
    std::string id;
};

void on_item_activated(DbusmenuMenuitem*, guint /*timestamp*/, gpointer data) {
    // The host's call that brought the click is answered before the click is acted on: the quit
    // entry would otherwise end the program before the bus had sent that answer. The menu is on
    // the session bus, so this finds the connection it already has.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    auto* target = static_cast<ClickTarget*>(data);
    target->on_menu(target->id);
}

DbusmenuMenuitem* menu_entry(const TrayMenuItem& item, const Tray::MenuHandler& on_menu) {
    DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
    if (item.is_separator()) {
        dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
        return entry;
    }
    dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.text.c_str());
    // The click target holds its own handler copy: the server may outlive this menu's owner.
    g_signal_connect_data(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated),
                          new ClickTarget{on_menu, item.id},
                          [](gpointer target, GClosure*) { delete static_cast<ClickTarget*>(target); },
                          GConnectFlags{});
    return entry;
}

}  // namespace

DbusTrayMenu::DbusTrayMenu(const std::string& object_path, Tray::MenuHandler on_menu)
    : server_(dbusmenu_server_new(object_path.c_str())),
      on_menu_(std::move(on_menu)) {}

DbusTrayMenu::~DbusTrayMenu() { g_object_unref(server_); }

void DbusTrayMenu::show(const std::vector<TrayMenuItem>& items) {
    DbusmenuMenuitem* root = dbusmenu_menuitem_new();
    for (const auto& item : items) {
        DbusmenuMenuitem* entry = menu_entry(item, on_menu_);
        dbusmenu_menuitem_child_append(root, entry);
        g_object_unref(entry);  // the root holds it
    }
    dbusmenu_server_set_root(server_, root);
    g_object_unref(root);  // the server holds it
}

}  // namespace vistrel::shell::desktop
