#pragma once
// The settings window, opened from the tray menus.
#include "shell/app.hpp"

namespace vistrel::tray {

inline constexpr std::string_view kConfigWindowLabel = "config";

// Shows and focuses the settings window, or creates it when there is none. Failures are
// dropped: the user simply gets no window.
void open_config_window(const shell::AppHandle& app);

}  // namespace vistrel::tray
