#pragma once
// The life of the overlay windows between captures: created ahead of time so that a capture
// shows at once, closed when a capture ends, created again shortly after.
#include <chrono>

#include "shell/app.hpp"

namespace vistrel::commands {

inline constexpr std::chrono::milliseconds kPreloadDelay{400};

// Creates a missing overlay window for every monitor and records the labels of the
// windows it has (an existing window is adopted untouched). Outcomes are logged.
void preload(const shell::AppHandle& app);

// Waits kPreloadDelay, then preloads.
shell::Task<void> delayed_preload_task(shell::AppHandle app);

// Ends a capture: closes the recorded windows, empties the capture state, clears the
// capturing flag and schedules delayed_preload_task.
void reset_capture_session(const shell::AppHandle& app);

}  // namespace vistrel::commands
