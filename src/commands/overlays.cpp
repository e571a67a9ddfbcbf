#include "commands/overlays.hpp"

#include <fmt/format.h>

#include "commands/app_state.hpp"
#include "commands/overlay_window.hpp"
#include "common/release_memory.hpp"
#include "log/log.hpp"

namespace vistrel::commands {

void preload(const shell::AppHandle& app) {
    auto monitors = app.screens().list_monitors();
    if (!monitors) {
        log::error(log::kCommands, fmt::format("preload: erro ao listar monitores: {}", monitors.error()));
        return;
    }
    const auto entries = preload_entries(*monitors);
    if (entries.empty()) {
        log::warn(log::kCommands, "preload: nenhum monitor detectado");
        return;
    }
    // Held across the creations: no code on the main thread takes this lock once the
    // program runs, so the main thread stays free to build the windows.
    app.get_managed_state<AppState>().overlay_labels.with([&](std::vector<std::string>& labels) {
        for (const auto& entry : entries) {
            if (app.windows().window_exists(entry.label)) {
                record_once(labels, entry.label);
                continue;
            }
            if (auto made = create_overlay_window(app, entry); !made) {
                log::error(log::kCommands, fmt::format("preload: erro ao criar {}: {}", entry.label, made.error()));
                continue;
            }
            log::info(log::kCommands, fmt::format("preload: overlay {} criado", entry.label));
            labels.push_back(entry.label);
        }
    });
}

namespace {

shell::Task<void> preload_task(shell::AppHandle app, std::chrono::milliseconds delay) {
    if (delay.count() > 0) co_await shell::async_sleep(delay);
    release_free_memory();  // what the ended capture held
    preload(app);
}

// Captures that follow one another reuse the memory that made the last one fast; once none has
// come for a while it goes, which otherwise a program idle for days would hold.
shell::Task<void> release_capture_memory_when_idle(shell::AppHandle app, std::uint64_t ended_session) {
    co_await shell::async_sleep(kCaptureMemoryKept);
    auto& state = app.get_managed_state<AppState>();
    const bool captured_since =
        state.capturing.snapshot() ||
        state.session.with([&](const CaptureSession& session) { return session.number != ended_session; });
    if (captured_since) co_return;
    if (auto released = app.windows().release_capture_memory(); !released)
        log::warn(log::kCommands, fmt::format("captura: memória não liberada: {}", released.error()));
}

}  // namespace

shell::Task<void> delayed_preload_task(shell::AppHandle app) { return preload_task(std::move(app), kPreloadDelay); }

void reset_capture_session(const shell::AppHandle& app, NextOverlays next) {
    auto& state = app.get_managed_state<AppState>();
    close_open_windows(app, state.overlay_labels.snapshot());
    state.overlay_labels.clear();
    state.ready_overlays.clear();
    state.screenshots.clear();
    state.screenshot_metas.clear();
    const auto ended_session = state.session.with([](CaptureSession& session) {
        session.shown.clear();
        return ++session.number;
    });
    state.capturing.set(false);
    const auto handle = shell::clone_app_handle(app);
    shell::spawn_async_task(handle, next == NextOverlays::at_once ? preload_task(handle, std::chrono::milliseconds{0})
                                                                  : delayed_preload_task(handle));
    shell::spawn_async_task(handle, release_capture_memory_when_idle(handle, ended_session));
}

}  // namespace vistrel::commands
