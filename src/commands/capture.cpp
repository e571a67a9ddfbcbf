#include "commands/capture.hpp"

#include <system_error>

#include <fmt/format.h>

#include "commands/app_state.hpp"
#include "commands/monitor_capture.hpp"
#include "commands/overlay_handoff.hpp"
#include "common/release_memory.hpp"
#include "log/log.hpp"

namespace vistrel::commands {

namespace {

// Test and set under one holding of the lock: of two racing triggers exactly one passes.
bool admit_capture(AppState& state) {
    return state.capturing.with([](bool& capturing) {
        if (capturing) return false;
        capturing = true;
        return true;
    });
}

void end_failed_capture(AppState& state, const std::string& reason) {
    log::error(log::kCommands, fmt::format("Erro de captura: {}", reason));
    try {
        state.capturing.set(false);
    } catch (const std::system_error&) {
        // The flag cannot be reached: leave it and end quietly rather than fail the task.
    }
}

// Replaces both maps with this capture; the PNG files move into the state.
void store_captures(AppState& state, std::vector<MonitorCapture>& captures) {
    state.screenshots.with([&](std::map<std::string, shell::Bytes>& screenshots) {
        state.screenshot_metas.with([&](std::map<std::string, ScreenshotMeta>& metas) {
            screenshots.clear();
            metas.clear();
            for (auto& capture : captures) {
                metas.insert_or_assign(capture.label, meta_of(capture));
                screenshots.insert_or_assign(capture.label, std::move(capture.png));
            }
        });
    });
}

}  // namespace

shell::Task<void> do_start_capture(shell::AppHandle app) {
    auto& state = app.get_managed_state<AppState>();
    if (!admit_capture(state)) {
        log::debug(log::kCommands, "do_start_capture: já capturando, ignorado");
        co_return;
    }
    auto captures = capture_all_monitors(app);
    if (!captures) {
        end_failed_capture(state, captures.error());
        co_return;
    }
    store_captures(state, *captures);
    release_free_memory();  // the pixels and the encoder's buffers
    co_await hand_over_to_overlays(app, std::move(captures.value()));
}

}  // namespace vistrel::commands
