/*
 * Once a newer version is known, replaces the tray icon's menu and tooltip and adds a handler for
 * the new entry. That handler opens the download link for "do_update" and passes every other id to
 * run_shared_menu_action. open_download_page opens only web links.
 */
#include "tray/update_menu.hpp"

#include <fmt/format.h>

#include "shell/log_failure.hpp"
#include "tray/menu_actions.hpp"
#include "tray/tray_menu.hpp"
#include "updater/download_link.hpp"

namespace vistrel::tray {

// The label carries the service's version text, e.g. "2.1.0" gives "Atualizar para v2.1.0".
std::vector<shell::TrayMenuItem> update_menu(std::string_view version) {
    return {
        {std::string(kDoUpdateId), fmt::format("Atualizar para v{}", version)},
        shell::TrayMenuItem::separator(),
        capture_menu_item(),
        shell::TrayMenuItem::separator(),
        config_menu_item(),
        shell::TrayMenuItem::separator(),
        quit_menu_item(),
    };
}

void install_update_menu(const shell::AppHandle& app, const updater::UpdateAvailable& update) {
    auto& tray = app.tray();
    const std::string id(kTrayId);
    // Without the tray icon, neither the menu nor the tooltip changes and no handler is added.
    if (!tray.find_tray_by_id(id)) return;
    // The backend builds the entries and the menu while it takes them over.
    if (!tray.set_tray_menu(id, update_menu(update.version))) {
        log::error(log::kTray, "tray: falha ao criar menu de atualização");
        return;
    }
    shell::log_if_failed(tray.set_tray_tooltip(id, fmt::format("Vistrel \u2014 Atualização v{} disponível!", update.version)),
                   log::kTray, "tray: falha ao definir tooltip");
    // The lambda copies the link and the handle, so it does not depend on `update` after this call
    // returns.
    tray.add_menu_handler([link = update.link, app](const std::string& item_id) { on_update_menu_event(link, app, item_id); });
}

void on_update_menu_event(const std::string& link, const shell::AppHandle& app, std::string_view item_id) {
    if (item_id == kDoUpdateId) {
        shell::spawn_async_task(app, open_download_page(shell::clone_app_handle(app), link));
        return;
    }
    run_shared_menu_action(app, item_id);
}

shell::Task<void> open_download_page(shell::AppHandle app, std::string link) {
    // The link comes from the network; anything but an http or https address is dropped without a
    // log entry.
    if (!updater::is_web_link(link)) co_return;
    shell::log_if_failed(app.opener().open_url(link), log::kTray, "open_download_page: falha ao abrir a página de download");
}

}  // namespace vistrel::tray
