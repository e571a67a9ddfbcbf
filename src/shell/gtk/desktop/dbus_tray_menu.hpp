#pragma once
// A tray menu published over the com.canonical.dbusmenu interface, for tray hosts that draw
// the menu themselves.
#include <string>
#include <vector>

#include <libdbusmenu-glib/server.h>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

class DbusTrayMenu {
public:
    // Exported on the session bus at `object_path`; a click calls `on_menu` with the entry's id.
    DbusTrayMenu(const std::string& object_path, Tray::MenuHandler on_menu);
    ~DbusTrayMenu();
    DbusTrayMenu(const DbusTrayMenu&) = delete;
    DbusTrayMenu& operator=(const DbusTrayMenu&) = delete;

    // Replaces the whole menu; hosts hear of it through LayoutUpdated.
    void show(const std::vector<TrayMenuItem>& items);

private:
    DbusmenuServer* server_;
    Tray::MenuHandler on_menu_;
};

}  // namespace vistrel::shell::desktop
