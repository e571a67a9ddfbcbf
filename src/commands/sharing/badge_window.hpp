#pragma once
// The status badge: a small click-through window near the primary monitor's lower right
// corner that reports how an action ended. One at a time, always labelled "badge", created
// anew for each action and closed by the action that opened it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/types.hpp"

namespace vistrel::commands {

inline constexpr const char* kBadgeLabel = "badge";
inline constexpr const char* kBadgePage = "windows/upload-badge.html";
inline constexpr const char* kUploadDoneEvent = "upload-done";
inline constexpr const char* kShowSuccessEvent = "show-success";

// How long the badge shows an outcome before it closes.
inline constexpr std::chrono::milliseconds kSuccessLinger{1500};
inline constexpr std::chrono::milliseconds kFailureLinger{2000};

// One badge among all the program opens. The label passes from badge to badge, so an
// action closes the badge it opened through this, never whichever badge is open by then.
struct BadgeWindow {
    std::uint64_t serial = 0;
};

// Asks an open badge to close and opens a new one, visible at once and click-through;
// nothing when the window cannot be created.
std::optional<BadgeWindow> create_badge_window(const shell::AppHandle& app);

// Closes the badge unless a newer one has taken its place; outcomes are not looked at.
void close_badge_window(const shell::AppHandle& app, BadgeWindow badge);

// Sends `event` with `payload` to every listening page, waits `linger` without holding a
// thread, then closes the badge.
shell::Task<void> report_on_badge(shell::AppHandle app, BadgeWindow badge, std::string event, shell::Json payload,
                                  std::chrono::milliseconds linger);

// The badge's page was lost (its web process ended or it failed to load): the badge closes
// with an Error; the action that opened it goes on without it and closes nothing.
shell::Task<void> recover_lost_badge(shell::AppHandle app, shell::PageLoss loss);

// Opens the badge with `message` (the event show-success) and ends once it has closed
// kSuccessLinger later, or at once when no badge could be opened.
shell::Task<void> show_success_badge(shell::AppHandle app, std::string message);

}  // namespace vistrel::commands
