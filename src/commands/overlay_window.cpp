#include "commands/overlay_window.hpp"

#include <fmt/format.h>

#include "commands/app_state.hpp"
#include "commands/logical_units.hpp"
#include "shell/log_failure.hpp"

namespace vistrel::commands {

namespace {

constexpr std::string_view kOverlayLabelPrefix = "overlay-";

// The shown capture takes the keys, then the mouse. The keys are held before the window has them.
// Focused first, the window keeps that focus when the pointer comes to lie over it; the other way
// round, where focus follows the pointer, it gains focus, loses it and gains it again, and its page
// is drawn anew each time.
void take_input_over_capture(shell::WindowSystem& windows, const std::string& label,
                             std::function<void()> early_escape) {
    if (early_escape)
        shell::log_if_failed(windows.hold_window_keys(label, std::move(early_escape)), log::kCommands,
                             fmt::format("overlay {}: falha ao reter as teclas", label));
    shell::log_if_failed(windows.focus_window(label), log::kCommands, fmt::format("overlay {}: falha ao focar", label));
    shell::log_if_failed(windows.set_window_click_through(label, false), log::kCommands,
                         fmt::format("overlay {}: falha ao tomar o mouse", label));
}

}  // namespace

std::string overlay_label(std::size_t monitor_index) { return fmt::format("{}{}", kOverlayLabelPrefix, monitor_index); }

bool is_overlay_label(std::string_view label) { return label.starts_with(kOverlayLabelPrefix); }

std::vector<PreloadEntry> preload_entries(const std::vector<shell::MonitorRecord>& monitors) {
    std::vector<PreloadEntry> entries;
    entries.reserve(monitors.size());
    for (std::size_t i = 0; i < monitors.size(); ++i)
        entries.push_back({.label = overlay_label(i), .geometry = geometry_of(monitors[i])});
    return entries;
}

shell::WindowBuilder overlay_window_builder(const PreloadEntry& entry) {
    // Position and size alike: a position left in pixels puts every monitor but one at the origin
    // beyond its place on a scaled desktop.
    const auto& geometry = entry.geometry;
    const double scale = pixels_per_unit(geometry.scale_factor);
    auto builder = shell::new_window_builder(entry.label, kOverlayPage);
    builder.window_option_position(static_cast<double>(geometry.x) / scale, static_cast<double>(geometry.y) / scale)
        .window_option_inner_size(static_cast<double>(geometry.width) / scale,
                                  static_cast<double>(geometry.height) / scale)
        .window_option_transparent(true)
        .window_option_decorations(false)
        .window_option_always_on_top(true)
        .window_option_skip_taskbar(true)
        .window_option_resizable(false)
        .window_option_focused(false)
        .window_option_shadow(false)
        .window_option_visible(true);
    return builder;
}

Result<void> create_overlay_window(const shell::AppHandle& app, const PreloadEntry& entry) {
    const auto options = overlay_window_builder(entry).options();
    return shell::run_on_main_thread(app, [&app, &options, &entry]() -> Result<void> {
        auto& windows = app.windows();
        if (auto built = windows.build_webview_window(options); !built) return built;
        app.get_managed_state<AppState>().overlay_geometries.with(
            [&](std::map<std::string, MonitorGeometry>& made) { made.insert_or_assign(entry.label, entry.geometry); });
        // Clicks fall through to the desktop until the page has drawn and shows itself.
        shell::log_if_failed(windows.set_window_click_through(options.label, true), log::kCommands,
                       fmt::format("overlay {}: falha ao deixar passar o mouse", options.label));
        return {};
    });
}

Result<shell::RgbaPixels> capture_beneath_page(const shell::AppHandle& app, const std::string& label,
                                               const shell::MonitorRecord& monitor,
                                               std::function<void()> early_escape) {
    auto& windows = app.windows();
    auto pixels = windows.capture_beneath_window(label, monitor, kOverlayDim, [&] {
        take_input_over_capture(windows, label, std::move(early_escape));
    });
    // Only sooner on the screen: the page draws the same picture either way.
    if (!pixels) return app.screens().capture_monitor_image(monitor);
    return pixels;
}

void clear_captures_beneath_overlays(const shell::AppHandle& app, const std::vector<std::string>& labels) {
    for (const auto& label : labels) {
        auto& windows = app.windows();
        const auto failed = [&](std::string_view what) { return fmt::format("overlay {}: falha ao {}", label, what); };
        shell::log_if_failed(windows.clear_window_backdrop(label), log::kCommands, failed("tirar a captura de baixo"));
        shell::log_if_failed(windows.set_window_click_through(label, true), log::kCommands,
                             failed("deixar passar o mouse"));
        shell::log_if_failed(windows.release_window_keys(label), log::kCommands, failed("devolver as teclas"));
    }
}

void close_open_windows(const shell::AppHandle& app, const std::vector<std::string>& labels) {
    auto& windows = app.windows();
    for (const auto& label : labels)
        if (windows.window_exists(label))
            shell::log_if_failed(windows.close_window(label), log::kCommands,
                                 fmt::format("overlay {}: falha ao fechar", label));
}

}  // namespace vistrel::commands
