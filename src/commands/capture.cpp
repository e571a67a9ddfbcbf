#include "commands/capture.hpp"

#include <system_error>

#include <fmt/format.h>

#include "commands/app_state.hpp"
#include "commands/monitor_capture.hpp"
#include "commands/overlay_handoff.hpp"
#include "commands/overlay_watch.hpp"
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

// Gives `capturing` back when the capture task leaves before its overlays have the capture:
// a failure, an exception, or the task dropped unfinished. Not when a reset has ended this
// capture meanwhile: the flag may belong to the next capture by then.
class AdmittedCapture {
public:
    explicit AdmittedCapture(AppState& state) : state_(state), session_(current_session(state)) {}
    ~AdmittedCapture() {
        if (handed_over_) return;
        try {
            state_.session.with([this](const CaptureSession& current) {
                if (current.number == session_) state_.capturing.set(false);
            });
        } catch (const std::system_error&) {
            // The flag cannot be reached: leave it and end quietly rather than fail the task.
        }
    }
    AdmittedCapture(const AdmittedCapture&) = delete;
    AdmittedCapture& operator=(const AdmittedCapture&) = delete;

    std::uint64_t session() const { return session_; }
    bool ended_meanwhile() { return current_session(state_) != session_; }
    // The overlays have it: from now on a page or a watch ends it.
    void handed_over() { handed_over_ = true; }

private:
    AppState& state_;
    const std::uint64_t session_;
    bool handed_over_ = false;
};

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
    AdmittedCapture admitted(state);
    try {
        auto captures = capture_all_monitors(app, admitted.session());
        if (!captures) {
            log::error(log::kCommands, fmt::format("Erro de captura: {}", captures.error()));
            co_return;
        }
        // A lost overlay may have ended this capture while the monitors were read.
        if (admitted.ended_meanwhile()) co_return;
        store_captures(state, *captures);
        release_free_memory();  // the pixels and the encoder's buffers
        co_await hand_over_to_overlays(app, std::move(captures.value()), admitted.session());
        admitted.handed_over();
    } catch (const std::exception& failure) {
        log::error(log::kCommands, fmt::format("Erro de captura: {}", failure.what()));
    }
}

}  // namespace vistrel::commands
