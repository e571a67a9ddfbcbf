#pragma once
// The tray menu once a newer version is known: its first entry opens the download page, and
// there is no further "Procurar atualizações" for the rest of the run.
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "updater/check_for_update.hpp"

namespace vistrel::tray {

inline constexpr std::string_view kDoUpdateId = "do_update";

// "Atualizar para v<version>" | Capturar Tela | Configurações | Sair
std::vector<shell::TrayMenuItem> update_menu(std::string_view version);

// How the tray offers an update the check reported: puts the update menu and the tooltip
// "Vistrel — Atualização v<version> disponível!" on the tray icon and adds on_update_menu_event,
// holding the link, as an application-wide menu handler. Without a tray icon nothing changes;
// a menu the tray cannot take is logged and changes nothing.
void install_update_menu(const shell::AppHandle& app, const updater::UpdateAvailable& update);

// Every menu click of the program: "do_update" opens `link`; the shared entries act as in the
// first menu.
void on_update_menu_event(const std::string& link, const shell::AppHandle& app, std::string_view item_id);

// Opens a web link in the default browser; anything else, and any failure, is dropped.
shell::Task<void> open_download_page(shell::AppHandle app, std::string link);

}  // namespace vistrel::tray
