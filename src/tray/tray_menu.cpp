/*
 * Builds tray menu entries from the shared ids and their Portuguese labels. The update menu reuses
 * the three shared entry builders, so its ids match what run_shared_menu_action expects.
 */
#include "tray/tray_menu.hpp"

#include <string>

namespace vistrel::tray {
namespace {

// Separators come from TrayMenuItem::separator instead, because an empty id is what marks one.
shell::TrayMenuItem entry(std::string_view id, std::string_view text) { return {std::string(id), std::string(text)}; }

}  // namespace

shell::TrayMenuItem capture_menu_item() { return entry(kCaptureId, "Capturar Tela"); }
shell::TrayMenuItem config_menu_item() { return entry(kConfigId, "Configurações"); }
shell::TrayMenuItem quit_menu_item() { return entry(kQuitId, "Sair"); }

std::vector<shell::TrayMenuItem> first_tray_menu() {
    return {
        capture_menu_item(),
        shell::TrayMenuItem::separator(),
        config_menu_item(),
        entry(kCheckUpdateId, "Procurar atualizações"),
        shell::TrayMenuItem::separator(),
        quit_menu_item(),
    };
}

}  // namespace vistrel::tray
