/*
 * Decides whether a capture's overlay windows can be kept or must all be made anew, and hands the
 * capture to them. hand_over_to_overlays plans from the recorded labels and geometries. It then
 * either sends metas to kept pages that are ready, or closes and recreates every window. It starts
 * one show watch per overlay reached, with the longer deadline for pages that must still load.
 * When no overlay is reached it ends the capture itself.
 */
#include "commands/overlay_handoff.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "commands/overlay_watch.hpp"
#include "commands/overlays.hpp"
#include "log/log.hpp"

namespace vistrel::commands {

namespace {

// An overlay that has this capture, and how long its page may take to show it.
struct Reached {
    std::string label;
    // kShowDeadline for a page that already listens, kNewOverlayShowDeadline for one that must
    // still load.
    std::chrono::seconds deadline;
};

// One entry per capture, in the captures' order.
std::vector<PreloadEntry> entries_of(const std::vector<MonitorCapture>& captures) {
    std::vector<PreloadEntry> entries;
    entries.reserve(captures.size());
    for (const auto& capture : captures) entries.push_back(overlay_entry_of(capture));
    return entries;
}

// A ready page gets its meta now; a loading one gets it from overlay_ready, which finds it stored
// already. A page that turns ready between the two readings may get it from both, and draws twice.
std::vector<Reached> hand_to_kept_overlays(const shell::AppHandle& app, const std::vector<MonitorCapture>& captures) {
    const auto ready = app.get_managed_state<AppState>().ready_overlays.snapshot();
    std::size_t listening = 0;
    std::size_t loading = 0;
    for (const auto& capture : captures)
        if (app.windows().window_exists(capture.label)) ++(ready.count(capture.label) > 0 ? listening : loading);
    log::info(log::kCommands,
              listening == captures.size()
                  ? fmt::format("do_start_capture: fast path — {} overlay(s) pré-carregado(s)", captures.size())
                  : fmt::format("do_start_capture: adopted path — {} overlay(s) pronto(s), {} carregando", listening,
                                loading));
    std::vector<Reached> reached;
    for (const auto& capture : captures) {
        if (!app.windows().window_exists(capture.label)) continue;
        // No meta is sent to a page that is not ready yet, and the longer deadline covers its
        // load.
        if (ready.count(capture.label) == 0) {
            reached.push_back({capture.label, kNewOverlayShowDeadline});
            continue;
        }
        if (auto emitted = emit_screenshot_meta(app, capture.label, meta_of(capture)); !emitted) {
            log::error(log::kCommands,
                       fmt::format("erro ao emitir screenshot-meta para {}: {}", capture.label, emitted.error()));
            // A failed send leaves this overlay out, so it is not watched and does not count as
            // reached.
            continue;
        }
        reached.push_back({capture.label, kShowDeadline});
    }
    return reached;
}

}  // namespace

OverlayPlan plan_overlays(AppState& state, const std::vector<PreloadEntry>& entries) {
    // Both are copied under their locks, so the plan holds even if they change afterwards.
    OverlayPlan plan{false, state.overlay_labels.snapshot()};
    const auto made_for = state.overlay_geometries.snapshot();
    const auto matches_its_monitor = [&](const std::string& label) {
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const PreloadEntry& e) { return e.label == label; });
        if (entry == entries.end()) return false;
        const auto made = made_for.find(label);
        // A label with no recorded geometry counts as matching.
        return made == made_for.end() || made->second == entry->geometry;
    };
    const std::set<std::string> distinct(plan.snapshot.begin(), plan.snapshot.end());
    // For example, with overlay-0 and overlay-1 recorded and a capture that now lists one monitor,
    // overlay-1 has no entry, so every window is made anew. An empty record keeps the windows, as
    // it has no duplicates and nothing to mismatch.
    plan.recreate = distinct.size() != plan.snapshot.size() ||
                    !std::all_of(distinct.begin(), distinct.end(), matches_its_monitor);
    return plan;
}

void ensure_overlay_window(const shell::AppHandle& app, const PreloadEntry& entry) {
    if (!app.windows().window_exists(entry.label)) {
        auto made = create_overlay_window(app, entry);
        if (made) {
            log::info(log::kCommands, fmt::format("overlay {} criado", entry.label));
        } else if (!app.windows().window_exists(entry.label)) {
            log::error(log::kCommands, fmt::format("erro ao criar overlay {}: {}", entry.label, made.error()));
            return;
        }
    }
    app.get_managed_state<AppState>().overlay_labels.with(
        [&](std::vector<std::string>& labels) { record_once(labels, entry.label); });
}

shell::Task<std::vector<std::string>> recreate_overlays(shell::AppHandle app, std::vector<PreloadEntry> entries,
                                           std::vector<std::string> snapshot) {
    log::info(log::kCommands, fmt::format("do_start_capture: slow path — criando {} overlay(s)", entries.size()));
    auto& state = app.get_managed_state<AppState>();
    close_open_windows(app, snapshot);
    state.overlay_labels.clear();
    // Emptied before the new windows exist, so their pages count as ready only once they call
    // overlay_ready again.
    state.ready_overlays.clear();
    // A window being closed may still hold its label for a moment.
    if (!snapshot.empty()) co_await shell::async_sleep(kRecreateDelay);

    for (const auto& entry : entries) {
        if (auto made = create_overlay_window(app, entry); !made) {
            log::error(log::kCommands, fmt::format("erro ao criar overlay {}: {}", entry.label, made.error()));
            // One failed window does not stop the others.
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
    auto entries = entries_of(captures);
    auto plan = plan_overlays(app.get_managed_state<AppState>(), entries);
    std::vector<Reached> reached;
    if (plan.recreate) {
        // Every recreated window's page must load first, hence the longer deadline.
        for (auto& label : co_await recreate_overlays(app, std::move(entries), std::move(plan.snapshot)))
            reached.push_back({std::move(label), kNewOverlayShowDeadline});
    } else {
        reached = hand_to_kept_overlays(app, captures);
    }
    // Every watch carries this capture's number, so one that fires after the capture ended does
    // nothing.
    for (auto& overlay : reached) watch_overlay_show(app, std::move(overlay.label), session, overlay.deadline);
    if (!reached.empty()) co_return;
    // Without a page nothing could end this capture, and every later trigger would be refused.
    log::error(log::kCommands, "do_start_capture: nenhum overlay disponível, captura encerrada");
    reset_capture_session(app);
}

}  // namespace vistrel::commands
