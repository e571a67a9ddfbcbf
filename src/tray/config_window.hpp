#pragma once
// The settings window, opened from the tray menus.
#include "shell/app.hpp"

namespace vistrel::tray {

inline constexpr std::string_view kConfigWindowLabel = "config";

// Shows and focuses the settings window, or creates it when there is none. Failures are
// dropped: the user simply gets no window.
void open_config_window(const shell::AppHandle& app);

// The settings page was lost: after its web process ended the window comes back with the page
// loaded anew; after a failed load, or a process that ended before the page had loaded, it
// closes (opening it again would fail the same way). An Error names the cause.
shell::Task<void> recover_lost_config_window(shell::AppHandle app, shell::PageLoss loss);

}  // namespace vistrel::tray
