/*
 * Actions for the capture, settings and quit entries, shared by the menu handlers. Each action
 * spawns a task or calls the window or exit code directly.
 */
#include "tray/menu_actions.hpp"

#include "commands/capture.hpp"
#include "tray/config_window.hpp"
#include "tray/tray_menu.hpp"

namespace vistrel::tray {

void start_capture_task(const shell::AppHandle& app) {
    // The task gets a cloned handle, since the caller's reference need not live as long as the
    // task.
    shell::spawn_async_task(app, commands::do_start_capture(shell::clone_app_handle(app)));
}

bool run_shared_menu_action(const shell::AppHandle& app, std::string_view item_id) {
    if (item_id == kCaptureId) {
        start_capture_task(app);
    } else if (item_id == kConfigId) {
        open_config_window(app);
    } else if (item_id == kQuitId) {
        shell::exit_app(app, 0);
    } else {
        return false;
    }
    return true;
}

}  // namespace vistrel::tray
