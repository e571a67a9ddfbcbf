#pragma once
// The start-up sequence: run once on the main thread when the event loop is ready.
#include <chrono>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace vistrel::app {

inline constexpr std::chrono::milliseconds kStartupUpdateCheckDelay{5000};

// Migrates the settings, builds the tray, pre-creates the overlays, registers the hotkeys,
// applies start at login, welcomes a first run and schedules the update check, logging each
// step. Only a tray that cannot be built fails it, with the tray's error.
Result<void> setup(shell::AppHandle app);

// Waits `delay` without holding a thread, then checks for an update without reporting
// failures to the user.
shell::Task<void> startup_update_check_task(shell::AppHandle app, std::chrono::milliseconds delay);

}  // namespace vistrel::app
