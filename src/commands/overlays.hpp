#pragma once
// The life of the overlay windows between captures: created ahead of time so that a capture
// shows at once, closed when a capture ends, created again at once.
#include "shell/app.hpp"

namespace vistrel::commands {

// Creates a missing overlay window for every monitor and records the labels of the
// windows it has (an existing window is adopted untouched). Outcomes are logged.
void preload(const shell::AppHandle& app);

// Preloads on a worker. Started right after a capture ends, so that a capture triggered soon
// after finds its windows made and their pages most likely ready.
shell::Task<void> preload_task(shell::AppHandle app);

// Ends a capture: closes the recorded windows, empties the capture state, clears the
// capturing flag and starts preload_task.
void reset_capture_session(const shell::AppHandle& app);

}  // namespace vistrel::commands
