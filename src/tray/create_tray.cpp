/*
 * Builds the tray icon with its first menu and routes its events. Icon clicks go to
 * on_tray_icon_event and menu clicks go to on_tray_menu_event, and each lambda holds its own copy
 * of the handle.
 */
#include "tray/create_tray.hpp"

#include <string>

#include "tray/menu_actions.hpp"
#include "tray/tray_icon_image.hpp"
#include "tray/tray_menu.hpp"
#include "tray/update_menu.hpp"
#include "updater/check_for_update.hpp"

namespace vistrel::tray {

Result<void> create_tray(const shell::AppHandle& app) {
    auto& tray = app.tray();
    auto built = tray.create_tray(std::string(kTrayId), tray_icon_pixels(), std::string(kTrayTooltip),
                                   first_tray_menu(),
                                   [app](const shell::TrayIconEvent& event) { on_tray_icon_event(app, event); });
    // When the icon cannot be built, no menu handler is added.
    if (!built) return built;
    tray.add_menu_handler([app](const std::string& item_id) { on_tray_menu_event(app, item_id); });
    return {};
}

void on_tray_menu_event(const shell::AppHandle& app, std::string_view item_id) {
    // The shared entries come first; the update check is this handler's only entry of its own.
    // manual is true, so a click also reports failures and an already-current version, and a newer
    // version goes to install_update_menu.
    if (run_shared_menu_action(app, item_id)) return;
    if (item_id == kCheckUpdateId)
        shell::spawn_async_task(app,
                                updater::check_for_update(shell::clone_app_handle(app), true, install_update_menu));
}

void on_tray_icon_event(const shell::AppHandle& app, const shell::TrayIconEvent& event) {
    if (event.button != shell::MouseButton::Left || event.state != shell::MouseButtonState::Up) return;
    start_capture_task(app);
}

}  // namespace vistrel::tray
