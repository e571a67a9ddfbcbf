#include "commands/overlay_handoff.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "commands/overlay_watch.hpp"
#include "commands/overlays.hpp"
#include "log/log.hpp"

namespace vistrel::commands {

namespace {

bool contains(const std::vector<std::string>& labels, const std::string& label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace

FastPathCheck check_fast_path(const shell::AppHandle& app, AppState& state, const std::vector<MonitorCapture>& captures) {
    std::vector<std::string> labels;
    labels.reserve(captures.size());
    for (const auto& capture : captures) labels.push_back(capture.label);
    return check_fast_path(app, state, labels);
}

FastPathCheck check_fast_path(const shell::AppHandle& app, AppState& state, const std::vector<std::string>& labels) {
    FastPathCheck check{false, state.overlay_labels.snapshot()};
    // Held while windows are looked up; lookups never wait for the main thread.
    check.take = state.ready_overlays.with([&](const std::set<std::string>& ready) {
        if (check.snapshot.size() != labels.size()) return false;
        return std::all_of(labels.begin(), labels.end(), [&](const std::string& label) {
            return contains(check.snapshot, label) && ready.count(label) > 0 && app.windows().window_exists(label);
        });
    });
    return check;
}

std::vector<std::string> send_metas_to_overlays(const shell::AppHandle& app,
                                                const std::vector<MonitorCapture>& captures) {
    log::info(log::kCommands,
              fmt::format("do_start_capture: fast path — {} overlay(s) pré-carregado(s)", captures.size()));
    std::vector<std::string> sent;
    for (const auto& capture : captures) {
        if (!app.windows().window_exists(capture.label)) continue;
        if (auto emitted = emit_screenshot_meta(app, capture.label, meta_of(capture)); !emitted) {
            log::error(log::kCommands,
                       fmt::format("erro ao emitir screenshot-meta para {}: {}", capture.label, emitted.error()));
            continue;
        }
        sent.push_back(capture.label);
    }
    return sent;
}

shell::Task<std::vector<std::string>> recreate_overlays(shell::AppHandle app, std::vector<PreloadEntry> entries,
                                           std::vector<std::string> snapshot) {
    log::info(log::kCommands, fmt::format("do_start_capture: slow path — criando {} overlay(s)", entries.size()));
    auto& state = app.get_managed_state<AppState>();
    close_open_windows(app, snapshot);
    state.overlay_labels.clear();
    state.ready_overlays.clear();
    // A window being closed may still hold its label for a moment.
    if (!snapshot.empty()) co_await shell::async_sleep(kRecreateDelay);

    for (const auto& entry : entries) {
        if (auto made = create_overlay_window(app, entry); !made) {
            log::error(log::kCommands, fmt::format("erro ao criar overlay {}: {}", entry.label, made.error()));
            continue;
        }
        log::info(log::kCommands, fmt::format("overlay {} criado", entry.label));
    }
    // Failed labels too: the reset looks for them and the next preload retries them.
    state.overlay_labels.with([&](std::vector<std::string>& labels) {
        for (const auto& entry : entries) labels.push_back(entry.label);
    });
    // A window made meanwhile by a delayed preload under the same label serves as well.
    std::vector<std::string> with_window;
    for (const auto& entry : entries)
        if (app.windows().window_exists(entry.label)) with_window.push_back(entry.label);
    co_return with_window;
}

shell::Task<void> hand_over_to_overlays(shell::AppHandle app, std::vector<MonitorCapture> captures,
                                        std::uint64_t session) {
    auto check = check_fast_path(app, app.get_managed_state<AppState>(), captures);
    std::vector<std::string> reached;
    auto deadline = kShowDeadline;
    if (check.take) {
        reached = send_metas_to_overlays(app, captures);
    } else {
        std::vector<PreloadEntry> entries;
        entries.reserve(captures.size());
        for (const auto& capture : captures) entries.push_back(overlay_entry_of(capture));
        reached = co_await recreate_overlays(app, std::move(entries), std::move(check.snapshot));
        deadline = kNewOverlayShowDeadline;
    }
    for (const auto& label : reached) watch_overlay_show(app, label, session, deadline);
    if (!reached.empty()) co_return;
    // Without a page nothing could end this capture, and every later trigger would be refused.
    log::error(log::kCommands, "do_start_capture: nenhum overlay disponível, captura encerrada");
    reset_capture_session(app);
}

}  // namespace vistrel::commands
