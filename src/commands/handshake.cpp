/*
 * Bodies of the overlay page's commands, which share the app state's ready set, its capture number
 * with its shown set, and the stored metas and PNGs. A page calls overlay_ready once it listens;
 * that call hands it any stored meta and starts the show watch. show_overlay then marks the page
 * shown, so the watch lets the capture stand. overlay_dimmed and get_screenshot_data serve the
 * drawing, and selection_cancel ends the capture.
 */
#include <fmt/format.h>

#include "commands/capture_commands.hpp"
#include "commands/overlay_watch.hpp"
#include "commands/overlays.hpp"
#include "commands/screenshot_meta.hpp"
#include "log/log.hpp"
#include "shell/log_failure.hpp"

namespace vistrel::commands {

Result<shell::Json> overlay_ready(const std::string& window_label, const shell::AppHandle& app, AppState& state) {
    // Recorded before the meta is looked up, so a capture that stores its meta after this point
    // finds the page ready and sends the meta itself. A second call leaves the set as it was.
    state.ready_overlays.with([&](std::set<std::string>& ready) { ready.insert(window_label); });
    // It listens now: keys held while it loaded go to it again.
    shell::log_if_failed(app.windows().release_window_keys(window_label), log::kCommands,
                         fmt::format("overlay_ready: falha ao devolver as teclas de {}", window_label));
    // Read before the meta: a reset in between empties the maps or changes the number.
    const auto session = current_session(state);
    const auto meta = copy_entry(state.screenshot_metas, window_label);
    // Nothing is stored for this label yet, so nothing is sent and no watch starts; the page waits
    // for the capture's own send.
    if (!meta) {
        log::debug(log::kCommands, fmt::format("overlay_ready: {} pronto e aguardando captura", window_label));
        return shell::Json(nullptr);
    }
    // A failed send returns its error to the page and starts no watch.
    if (auto sent = emit_screenshot_meta(app, window_label, *meta); !sent) return fail(sent.error());
    watch_overlay_show(app, window_label, session, kShowDeadline);
    log::debug(log::kCommands, fmt::format("overlay_ready: screenshot-meta emitido para {}", window_label));
    return shell::Json(nullptr);
}

Result<shell::Json> show_overlay(const std::string& window_label, const shell::AppHandle& app, AppState& state) {
    log::debug(log::kCommands, fmt::format("show_overlay: {}", window_label));
    // Marked shown before the window switches, so the overlay counts as shown even when taking the
    // mouse or the focus then fails.
    state.session.with([&](CaptureSession& session) { session.shown.insert(window_label); });
    auto& windows = app.windows();
    if (auto passed = windows.set_window_click_through(window_label, false); !passed) return fail(passed.error());
    if (auto focused = windows.focus_window(window_label); !focused) return fail(focused.error());
    return shell::Json(nullptr);
}

Result<shell::Json> overlay_dimmed(const std::string& window_label, const shell::AppHandle& app) {
    log::debug(log::kCommands, fmt::format("overlay_dimmed: {}", window_label));
    if (auto undimmed = app.windows().undim_window_backdrop(window_label); !undimmed) return fail(undimmed.error());
    return shell::Json(nullptr);
}

Result<shell::Bytes> get_screenshot_data(const std::string& window_label, AppState& state) {
    auto png = copy_entry(state.screenshots, window_label);
    if (!png) return fail(fmt::format("Sem screenshot para janela '{}'", window_label));
    return std::move(*png);
}

shell::Json selection_cancel(const shell::AppHandle& app) {
    reset_capture_session(app, NextOverlays::at_once);
    return shell::Json(nullptr);
}

shell::Json selection_complete() { return shell::Json(nullptr); }

}  // namespace vistrel::commands
