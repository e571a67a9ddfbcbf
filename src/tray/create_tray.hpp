#pragma once
// The tray icon: built once at start-up with its first menu; a left click captures, the menu
// captures, opens the settings, looks for an update or ends the program.
#include <string_view>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace vistrel::tray {

// Registers the icon "main-tray" (built-in picture, tooltip "Vistrel", first menu) and adds
// on_tray_menu_event as an application-wide menu handler. Fails when the icon cannot be built.
Result<void> create_tray(const shell::AppHandle& app);

// Every menu click of the program, from whichever menu.
void on_tray_menu_event(const shell::AppHandle& app, std::string_view item_id);

// Only the release of the left button over the icon starts a capture.
void on_tray_icon_event(const shell::AppHandle& app, const shell::TrayIconEvent& event);

}  // namespace vistrel::tray
