#pragma once
// Hands a stored capture to its overlay windows: straight to the pre-created pages when all
// of them are ready (fast path), else through new windows whose pages ask for it (slow path).
#include <cstdint>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/monitor_capture.hpp"
#include "shell/app.hpp"

namespace vistrel::commands {

inline constexpr std::chrono::milliseconds kRecreateDelay{120};

struct FastPathCheck {
    bool take = false;
    std::vector<std::string> snapshot;  // overlay_labels as the check found it
};

// True when the recorded labels are exactly as many as the captures and every capture's
// label is recorded, ready and still has its window (membership, not order).
FastPathCheck check_fast_path(const shell::AppHandle& app, AppState& state, const std::vector<MonitorCapture>& captures);
// The same test for the overlays of these labels, one per monitor in order.
FastPathCheck check_fast_path(const shell::AppHandle& app, AppState& state, const std::vector<std::string>& labels);

// Sends each existing window its meta; returns the labels it was sent to.
std::vector<std::string> send_metas_to_overlays(const shell::AppHandle& app,
                                                const std::vector<MonitorCapture>& captures);

// Closes the snapshot's windows, forgets them, waits kRecreateDelay when there were any, and
// creates one window per entry. Returns the entries' labels that have a window afterwards.
shell::Task<std::vector<std::string>> recreate_overlays(shell::AppHandle app, std::vector<PreloadEntry> entries,
                                                        std::vector<std::string> snapshot);

// Either path, for capture number `session`; every overlay reached is watched until it shows
// (overlay_watch.hpp). A capture that reaches no overlay at all is ended, since no page could
// end it.
shell::Task<void> hand_over_to_overlays(shell::AppHandle app, std::vector<MonitorCapture> captures,
                                        std::uint64_t session);

}  // namespace vistrel::commands
