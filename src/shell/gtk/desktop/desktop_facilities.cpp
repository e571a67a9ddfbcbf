/*
 * Installs the GTK and freedesktop implementation of each desktop facility into the platform,
 * replacing whatever each slot held. The loop must already be set, because it is dereferenced
 * first and handed to several facilities.
 */
#include "shell/gtk/desktop_facilities.hpp"

#include <utility>

#include "shell/gtk/desktop/gtk_clipboard.hpp"
#include "shell/gtk/desktop/gtk_save_dialog.hpp"
#include "shell/gtk/desktop/gtk_tray.hpp"
#include "shell/gtk/desktop/libnotify_notifications.hpp"
#include "shell/gtk/desktop/uri_opener.hpp"
#include "shell/gtk/desktop/x_hotkeys.hpp"
#include "shell/gtk/desktop/xdg_autostart.hpp"

namespace vistrel::shell {

void add_desktop_facilities(Platform& platform, std::vector<std::string> own_environment) {
    auto& loop = *platform.loop;
    platform.tray = desktop::make_gtk_tray(loop, {"vistrel", "Vistrel", "vistrel"});
    platform.hotkeys = desktop::make_x_hotkeys(loop);
    platform.notifications = desktop::make_libnotify_notifications("Vistrel");
    platform.clipboard = desktop::make_gtk_clipboard(loop);
    platform.dialogs = desktop::make_gtk_dialogs(loop);
    // The environment list is moved in, so the opener owns it from here on.
    platform.opener = desktop::make_uri_opener(std::move(own_environment));
    platform.autostart = std::make_unique<XdgAutostart>(running_executable());
}

}  // namespace vistrel::shell
