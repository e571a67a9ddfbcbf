#pragma once
// Hands a stored capture to its overlay windows. Each monitor keeps the window under its label,
// whether its page is ready (it gets its meta at once) or still loading (its page asks for the
// meta once ready, rather than the window being closed and made again); a monitor without one
// gets a new window right after its picture is taken. Only when the recorded labels are not this
// capture's, or a kept window was made for a monitor that has since moved, changed size or scale,
// are all windows made anew (slow path).
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/monitor_capture.hpp"
#include "shell/app.hpp"

namespace vistrel::commands {

inline constexpr std::chrono::milliseconds kRecreateDelay{120};

struct OverlayPlan {
    // True when a recorded label is not one of this capture's, is recorded twice, or names a
    // window made for another place, size or scale than its monitor's now: a monitor is gone or
    // the layout changed, so the windows are closed and all made anew.
    bool recreate = false;
    std::vector<std::string> snapshot;  // overlay_labels as the plan found it
};

OverlayPlan plan_overlays(AppState& state, const std::vector<PreloadEntry>& entries);

// For a plan that keeps the windows: makes the entry's window when there is none and records its
// label once (also for a window that a preload running meanwhile made). A failure is logged, and
// the next preload tries again.
void ensure_overlay_window(const shell::AppHandle& app, const PreloadEntry& entry);

// Closes the snapshot's windows, forgets them, waits kRecreateDelay when there were any, and
// creates one window per entry. Returns the entries' labels that have a window afterwards.
shell::Task<std::vector<std::string>> recreate_overlays(shell::AppHandle app, std::vector<PreloadEntry> entries,
                                                        std::vector<std::string> snapshot);

// Either way, for capture number `session`; every overlay reached is watched until it shows
// (overlay_watch.hpp). A capture that reaches no overlay at all is ended, since no page could
// end it.
shell::Task<void> hand_over_to_overlays(shell::AppHandle app, std::vector<MonitorCapture> captures,
                                        std::uint64_t session);

}  // namespace vistrel::commands
