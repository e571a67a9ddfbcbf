/*
 * Handles a window whose page was lost. recover_lost_overlay closes the blank window, then asks
 * take_session_end whether this report still owns the capture numbered `session`. If it does, it
 * ends a running capture, or replaces idle overlays, through reset_capture_session. When the page
 * failed to load, or no overlay had been ready, it only drops the label from overlay_labels and
 * ready_overlays. describe_page_loss turns the cause into the text each log line carries.
 */
#include "commands/page_losses.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "commands/app_state.hpp"
#include "commands/overlay_watch.hpp"
#include "commands/overlays.hpp"
#include "log/log.hpp"
#include "shell/log_failure.hpp"

namespace vistrel::commands {

namespace {

using Cause = shell::PageLoss::Cause;

// Erase-remove drops every copy of the label, so a label recorded twice goes too, and it also
// leaves the ready set; the window itself is closed by close_lost_window.
void forget_overlay(AppState& state, const std::string& label) {
    state.overlay_labels.with([&](std::vector<std::string>& labels) {
        labels.erase(std::remove(labels.begin(), labels.end(), label), labels.end());
    });
    state.ready_overlays.with([&](std::set<std::string>& ready) { ready.erase(label); });
}

}  // namespace

void close_lost_window(const shell::AppHandle& app, const std::string& label) {
    if (app.windows().window_exists(label))
        shell::log_if_failed(app.windows().close_window(label), log::kCommands,
                             fmt::format("{}: falha ao fechar a janela perdida", label));
}

std::string describe_page_loss(const shell::PageLoss& loss) {
    switch (loss.cause) {
        case Cause::ProcessEnded:
            return fmt::format("processo web {}", loss.detail);
        case Cause::LoadFailed:
            return fmt::format("falha ao carregar {}", loss.detail);
        case Cause::ClosedFromOutside:
            return "janela fechada de fora";
        case Cause::DestroyedFromOutside:
            return "janela destruída de fora";
    }
    // Reached only when cause holds none of the four enumerators above; the raw detail then stands
    // as the description.
    return loss.detail;
}

shell::Task<void> recover_lost_overlay(shell::AppHandle app, shell::PageLoss loss, std::uint64_t session) {
    auto& state = app.get_managed_state<AppState>();
    // One web process serves every overlay: one that was ready shows the process had served.
    const bool process_served = !state.ready_overlays.snapshot().empty();
    // The window is closed before the session check, so a report for a capture already ended still
    // removes its blank window.
    close_lost_window(app, loss.label);
    const bool capturing = state.capturing.snapshot();
    // False when another report has already ended capture `session`; this one then stops after
    // closing its window.
    if (!take_session_end(state, session)) co_return;
    const auto cause = describe_page_loss(loss);
    if (capturing) {
        log::error(log::kCommands, fmt::format("overlay: {} perdido ({}); captura encerrada", loss.label, cause));
    } else if (loss.cause == Cause::LoadFailed || !process_served) {
        log::error(log::kCommands,
                   fmt::format("overlay: {} perdido ({}); recriado na próxima captura", loss.label, cause));
        forget_overlay(state, loss.label);
        co_return;
    } else {
        log::error(log::kCommands, fmt::format("overlay: {} perdido ({}); overlays recriados", loss.label, cause));
    }
    // Reached for a loss during a capture and for an idle loss after the process had served; both
    // use the default after_delay, so new overlays come kPreloadDelay later.
    reset_capture_session(app);
}

}  // namespace vistrel::commands
