#include "commands/sharing/badge_window.hpp"

#include <atomic>
#include <utility>

#include <fmt/format.h>

#include "commands/logical_units.hpp"
#include "commands/page_losses.hpp"
#include "log/log.hpp"
#include "shell/log_failure.hpp"
#include "shell/window_builder.hpp"

namespace vistrel::commands {

namespace {

// The badge's place: its box lies there, right and top aligned.
constexpr double kBadgeWidth = 160;
constexpr double kBadgeHeight = 40;
constexpr double kMargin = 16;
constexpr double kBottomClearance = 40;  // keeps the badge above a panel along the bottom edge
// The window reaches beyond that place, transparent and click-through: its page's shadow (16 px of
// blur, 4 px down) would otherwise be cut at the window's edges, and a longer text widens the box
// to the left.
constexpr double kRoomLeft = 60;
constexpr double kRoomRight = 16;
constexpr double kRoomAbove = 12;
constexpr double kRoomBelow = 24;
// The primary monitor assumed when none can be found, in logical units.
const shell::MonitorRecord kFallbackScreen{"", 0, 0, 1920, 1080, 1.0f, true};

// The badge that bears the label now (0: none) and the last serial given out. Both change only
// on the main thread, where every badge window is created and closed, so a check and the close
// it decides on cannot be split by another badge's creation.
std::atomic<std::uint64_t> open_badge{0};
std::atomic<std::uint64_t> last_serial{0};

shell::MonitorRecord primary_monitor(const shell::AppHandle& app) {
    auto monitors = app.screens().list_monitors();
    if (monitors) {
        for (const auto& monitor : *monitors)
            if (monitor.primary) return monitor;
    }
    return kFallbackScreen;
}

// The lower right corner of the primary monitor in logical units, where the desktop places windows.
std::pair<double, double> primary_lower_right(const shell::AppHandle& app) {
    const auto monitor = primary_monitor(app);
    const double scale = pixels_per_unit(monitor.scale_factor);
    return {(double(monitor.x) + double(monitor.width)) / scale, (double(monitor.y) + double(monitor.height)) / scale};
}

shell::WindowBuilder badge_window_builder(double right, double bottom) {
    auto builder = shell::new_window_builder(kBadgeLabel, kBadgePage);
    const double x = right - kBadgeWidth - kMargin;
    const double y = bottom - kBadgeHeight - kMargin - kBottomClearance;
    builder.window_option_inner_size(kRoomLeft + kBadgeWidth + kRoomRight, kRoomAbove + kBadgeHeight + kRoomBelow)
        .window_option_position(x - kRoomLeft, y - kRoomAbove)
        .window_option_decorations(false)
        .window_option_transparent(true)
        .window_option_always_on_top(true)
        .window_option_skip_taskbar(true)
        .window_option_resizable(false)
        .window_option_focusable(false)
        .window_option_shadow(false)
        // Its page draws at once and never asks to be shown.
        .window_option_shown_when_loaded_without_compositor(true);
    return builder;
}

}  // namespace

std::optional<BadgeWindow> create_badge_window(const shell::AppHandle& app) {
    const auto [right, bottom] = primary_lower_right(app);
    const auto builder = badge_window_builder(right, bottom);
    auto badge = shell::run_on_main_thread(app, [&app, &builder]() -> std::optional<BadgeWindow> {
        auto& windows = app.windows();
        if (windows.window_exists(kBadgeLabel))
            shell::log_if_failed(windows.close_window(kBadgeLabel), log::kCommands,
                                 "badge: falha ao fechar o anterior");
        open_badge = 0;
        if (!windows.build_webview_window(builder.options())) return std::nullopt;
        shell::log_if_failed(windows.set_window_click_through(kBadgeLabel, true), log::kCommands,
                       "badge: falha ao deixar passar o mouse");
        const BadgeWindow badge{++last_serial};
        open_badge = badge.serial;
        return badge;
    });
    return badge ? *badge : std::nullopt;
}

void close_badge_window(const shell::AppHandle& app, BadgeWindow badge) {
    const auto closed = shell::run_on_main_thread(app, [&app, badge]() -> Result<void> {
        if (open_badge != badge.serial) return {};
        open_badge = 0;
        return app.windows().close_window(kBadgeLabel);
    });
    shell::log_if_failed(closed, log::kCommands, "badge: falha ao fechar");
}

shell::Task<void> report_on_badge(shell::AppHandle app, BadgeWindow badge, std::string event, shell::Json payload,
                                  std::chrono::milliseconds linger) {
    shell::log_if_failed(app.windows().emit_event_to_all(event, payload), log::kCommands,
                   fmt::format("badge: falha ao enviar {}", event));
    co_await shell::async_sleep(linger);
    close_badge_window(app, badge);
}

shell::Task<void> recover_lost_badge(shell::AppHandle app, shell::PageLoss loss) {
    log::error(log::kCommands, fmt::format("badge: página perdida ({}); fechado", describe_page_loss(loss)));
    // The action that opened it then finds it closed already, and has nothing to close.
    const auto closed = shell::run_on_main_thread(app, [&app, &loss] {
        open_badge = 0;
        close_lost_window(app, loss.label);
    });
    shell::log_if_failed(closed, log::kCommands, "badge: falha ao fechar");
    co_return;
}

shell::Task<void> show_success_badge(shell::AppHandle app, std::string message) {
    const auto badge = create_badge_window(app);
    if (!badge) co_return;
    co_await report_on_badge(app, *badge, kShowSuccessEvent, shell::Json(std::move(message)), kSuccessLinger);
}

}  // namespace vistrel::commands
