#pragma once
// Once its overlays have it, only a page ends a capture (or Escape, while a page cannot take
// keys yet), so a capture handed to an overlay whose page never shows it (a hung web process, a
// page that never loads) would hold `capturing` for good. Each handed-out overlay is watched:
// unless its page calls show_overlay in time, the capture ends.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "commands/app_state.hpp"
#include "shell/app.hpp"

namespace vistrel::commands {

// From a page's meta to its show_overlay.
inline constexpr std::chrono::seconds kShowDeadline{5};
// From a new window's creation to its show_overlay: the page loads first.
inline constexpr std::chrono::seconds kNewOverlayShowDeadline{10};

// The number of the current capture; read it before handing anything of the capture out.
std::uint64_t current_session(AppState& state);

// True for the first caller that ends capture number `session`: it moves the number on, so a
// second cause of the same end (every overlay loses its page when the web process dies) finds
// it ended already. The caller goes on to reset_capture_session.
bool take_session_end(AppState& state, std::uint64_t session);

// After `deadline`, ends capture number `session` with an Error unless `label` has shown it.
void watch_overlay_show(const shell::AppHandle& app, std::string label, std::uint64_t session,
                        std::chrono::seconds deadline);

// What Escape on `label`'s window does while its page cannot take keys yet: it cancels capture
// number `session`, as the page's own Escape would.
std::function<void()> cancel_on_early_escape(const shell::AppHandle& app, std::string label,
                                             std::uint64_t session);

}  // namespace vistrel::commands
