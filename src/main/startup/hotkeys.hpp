#pragma once
// The global hotkeys that start a capture from anywhere on the desktop. Registered once at
// start-up and kept for the whole run: a changed setting takes effect at the next start.
#include <string_view>

#include "shell/app.hpp"

namespace vistrel::app {

inline constexpr std::string_view kFallbackHotkey = "Ctrl+Shift+S";

// Registers the first usable of the configured hotkey, "PrintScreen" and "Print" (a combination
// this program holds already counts as usable), then "Ctrl+Shift+S" unless that is held already;
// names them in the tray tooltip and tells the user when no primary hotkey could be had.
// Never fails.
void register_hotkeys(const shell::AppHandle& app);

// The handlers: each key-down and each key-up starts a capture task.
void on_primary_hotkey(const shell::AppHandle& app);
void on_fallback_hotkey(const shell::AppHandle& app);

}  // namespace vistrel::app
