/*
 * Ends a capture whose overlay does not show in time, or one where Escape comes before a page
 * listens. The capture number in the shared session acts as the token. current_session reads it,
 * and take_session_end compares and moves it on under the session's lock, so only the first of
 * several causes resets. Both tasks are spawned on the shell with a cloned app handle.
 */
#include "commands/overlay_watch.hpp"

#include <fmt/format.h>

#include "commands/overlays.hpp"
#include "log/log.hpp"

namespace vistrel::commands {

namespace {

shell::Task<void> watch_overlay_show_task(shell::AppHandle app, std::string label, std::uint64_t session,
                                          std::chrono::seconds deadline) {
    // Sleeps the whole deadline even if the page shows sooner; only then is the shown set looked
    // at.
    co_await shell::async_sleep(deadline);
    auto& state = app.get_managed_state<AppState>();
    const bool shown = state.session.with([&](const CaptureSession& current) { return current.shown.count(label) > 0; });
    // For example, a watch on capture 7 that fires after another cause has moved the number to 8
    // fails the take, and nothing is reset.
    if (shown || !take_session_end(state, session)) co_return;
    log::error(log::kCommands,
               fmt::format("overlay: {} não apareceu em {} s; captura encerrada", label, deadline.count()));
    reset_capture_session(app);
}

shell::Task<void> cancel_on_early_escape_task(shell::AppHandle app, std::string label, std::uint64_t session) {
    if (!take_session_end(app.get_managed_state<AppState>(), session)) co_return;
    log::info(log::kCommands, fmt::format("overlay {}: Escape antes de a página estar pronta; captura cancelada", label));
    reset_capture_session(app, NextOverlays::at_once);
}

}  // namespace

std::uint64_t current_session(AppState& state) {
    return state.session.with([](const CaptureSession& session) { return session.number; });
}

bool take_session_end(AppState& state, std::uint64_t session) {
    return state.session.with([&](CaptureSession& current) {
        if (current.number != session) return false;
        // Moving 7 to 8 here is what makes every later take for 7 return false.
        ++current.number;
        return true;
    });
}

void watch_overlay_show(const shell::AppHandle& app, std::string label, std::uint64_t session,
                        std::chrono::seconds deadline) {
    shell::spawn_async_task(app, watch_overlay_show_task(shell::clone_app_handle(app), std::move(label), session,
                                                         deadline));
}

std::function<void()> cancel_on_early_escape(const shell::AppHandle& app, std::string label,
                                             std::uint64_t session) {
    // Each Escape spawns its own task; a second one finds the number moved on and does nothing.
    return [app = shell::clone_app_handle(app), label = std::move(label), session] {
        shell::spawn_async_task(app, cancel_on_early_escape_task(app, label, session));
    };
}

}  // namespace vistrel::commands
