#pragma once
// A tray icon as a StatusNotifierItem on the session bus: the desktop's tray host draws it and
// its menu (com.canonical.dbusmenu) and calls back over D-Bus.
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "common/result.hpp"
#include "shell/gtk/desktop/tray_icon_view.hpp"

namespace vistrel::shell::desktop {

// Who the item says it is to the tray host.
struct StatusNotifierIdentity {
    std::string id;         // stable, for hosts that remember items
    std::string title;
    std::string icon_name;  // the installed themed icon, named beside the pixmap once the theme has it
};

// Exports the item and asks the watcher to register it. Refused at once when the item's object
// cannot be exported on `bus`; `on_refused` hears of a later refusal (the name not owned, the
// watcher saying no), as the last thing the item does, so the callee may destroy it.
Result<std::unique_ptr<TrayIconView>> make_status_notifier_item(
    GDBusConnection* bus, const StatusNotifierIdentity& identity, const TrayIconContent& content,
    TrayIconListeners listeners, std::function<void(const std::string& why)> on_refused);

}  // namespace vistrel::shell::desktop
