#pragma once
// The tray icon's identity and the entries its menus are made of.
#include <string_view>
#include <vector>

#include "shell/types.hpp"

namespace vistrel::tray {

inline constexpr std::string_view kTrayId = "main-tray";
inline constexpr std::string_view kTrayTooltip = "Vistrel";

inline constexpr std::string_view kCaptureId = "capture";
inline constexpr std::string_view kConfigId = "config";
inline constexpr std::string_view kCheckUpdateId = "check_update";
inline constexpr std::string_view kQuitId = "quit";

shell::TrayMenuItem capture_menu_item();  // "Capturar Tela"
shell::TrayMenuItem config_menu_item();   // "Configurações"
shell::TrayMenuItem quit_menu_item();     // "Sair"

// Capturar Tela | Configurações, Procurar atualizações | Sair
std::vector<shell::TrayMenuItem> first_tray_menu();

}  // namespace vistrel::tray
