#pragma once
// The life of the overlay windows between captures: created ahead of time so that a capture
// shows at once, closed when a capture ends, created again shortly after.
#include <chrono>

#include "shell/app.hpp"

namespace vistrel::commands {

inline constexpr std::chrono::milliseconds kPreloadDelay{400};
// How long after a capture what made it fast is kept for the next (see release_capture_memory).
inline constexpr std::chrono::seconds kCaptureMemoryKept{5};

// Creates a missing overlay window for every monitor and records the labels of the
// windows it has (an existing window is adopted untouched). Outcomes are logged.
void preload(const shell::AppHandle& app);

// Waits kPreloadDelay, then preloads.
shell::Task<void> delayed_preload_task(shell::AppHandle app);

// When the overlays are made again after a capture. At once when the capture was cancelled:
// nothing else is on the screen, and a user who cancels often captures again right away. After
// kPreloadDelay when it ended otherwise: the status badge is then starting to show, and a page
// loading in the shared web process during its first frames can freeze it.
enum class NextOverlays { at_once, after_delay };

// Ends a capture: closes the recorded windows, empties the capture state, clears the
// capturing flag and schedules the next preload.
void reset_capture_session(const shell::AppHandle& app, NextOverlays next = NextOverlays::after_delay);

}  // namespace vistrel::commands
