#include "main/startup/page_loss_recovery.hpp"

#include "commands/app_state.hpp"
#include "commands/overlay_watch.hpp"
#include "commands/overlay_window.hpp"
#include "commands/page_losses.hpp"
#include "commands/sharing/badge_window.hpp"
#include "tray/config_window.hpp"

namespace vistrel::app {
namespace {

using Cause = shell::PageLoss::Cause;

// On the main thread, inside the backend's own signal: the recovery runs as a task.
void on_page_loss(const shell::AppHandle& app, const shell::PageLoss& loss) {
    if (commands::is_overlay_label(loss.label)) {
        const auto session = commands::current_session(app.get_managed_state<commands::AppState>());
        shell::spawn_async_task(app, commands::recover_lost_overlay(app, loss, session));
        return;
    }
    // Closing the settings window is the user's ordinary way out; a badge closed early is no loss.
    if (loss.cause == Cause::ClosedFromOutside || loss.cause == Cause::DestroyedFromOutside) return;
    if (loss.label == commands::kBadgeLabel)
        shell::spawn_async_task(app, commands::recover_lost_badge(app, loss));
    else if (loss.label == tray::kConfigWindowLabel)
        shell::spawn_async_task(app, tray::recover_lost_config_window(app, loss));
}

}  // namespace

void recover_lost_pages(const shell::AppHandle& app) {
    app.windows().set_page_loss_handler(
        [handle = shell::clone_app_handle(app)](const shell::PageLoss& loss) { on_page_loss(handle, loss); });
}

}  // namespace vistrel::app
