#include "commands/monitor_capture.hpp"

#include "commands/alpha_rule.hpp"
#include "commands/overlay_handoff.hpp"
#include "commands/overlay_watch.hpp"
#include "image/png_encoder.hpp"
#include "image/rgba_image.hpp"

namespace vistrel::commands {

namespace {

Result<shell::Bytes> encode_as_png(const shell::MonitorRecord& monitor, shell::Bytes pixels) {
    if (transparent_pixels_become_opaque(read_windows_major_version())) make_transparent_pixels_opaque(pixels);
    auto image = image::rgba_image_from_raw(monitor.width, monitor.height, std::move(pixels));
    if (!image) return fail("o buffer bruto não pôde ser tomado como imagem RGBA");
    return image::encode_png(*image);
}

}  // namespace

ScreenshotMeta meta_of(const MonitorCapture& capture) { return screenshot_meta_of(capture.geometry); }

PreloadEntry overlay_entry_of(const MonitorCapture& capture) {
    return {.label = capture.label, .geometry = capture.geometry};
}

Result<std::vector<MonitorCapture>> capture_all_monitors(const shell::AppHandle& app, std::uint64_t session) {
    auto monitors = app.screens().list_monitors();
    if (!monitors) return fail(monitors.error());
    if (monitors->empty()) return fail("Nenhum monitor detectado");
    const auto entries = preload_entries(*monitors);
    auto& state = app.get_managed_state<AppState>();
    // Windows that are made anew would lose a capture put beneath them now.
    const bool windows_kept = !plan_overlays(state, entries).recreate;
    // Until a page listens, its window holds the keys: a page still loading would drop Escape.
    const auto listening = state.ready_overlays.snapshot();
    std::vector<MonitorCapture> captures;
    captures.reserve(monitors->size());
    std::vector<std::string> shown;
    // A failed capture takes its pictures off the screen again; a window made for it stays, as a
    // preload would have made it.
    const auto failed = [&](const std::string& reason) -> Result<std::vector<MonitorCapture>> {
        clear_captures_beneath_overlays(app, shown);
        return fail(reason);
    };
    std::vector<shell::RgbaPixels> pictures;
    pictures.reserve(monitors->size());
    for (std::size_t i = 0; i < monitors->size(); ++i) {
        const auto& monitor = (*monitors)[i];
        const auto& label = entries[i].label;
        // A missing window is made first, to show the capture too, and its page loads while the
        // pictures are encoded.
        if (windows_kept) ensure_overlay_window(app, entries[i]);
        auto pixels = !windows_kept || !app.windows().window_exists(label)
                          ? app.screens().capture_monitor_image(monitor)
                          : capture_beneath_page(app, label, monitor,
                                                 listening.count(label) > 0
                                                     ? std::function<void()>{}
                                                     : cancel_on_early_escape(app, label, session));
        if (!pixels) return failed(pixels.error());
        shown.push_back(label);
        pictures.push_back(std::move(pixels.value()));
    }
    // Every monitor is read and on the screen before the PNGs, which only the pages need.
    for (std::size_t i = 0; i < monitors->size(); ++i) {
        const auto& monitor = (*monitors)[i];
        auto png = encode_as_png(monitor, std::move(pictures[i].bytes));
        if (!png) return failed(png.error());
        captures.push_back({.label = entries[i].label, .png = std::move(png.value()), .geometry = entries[i].geometry});
    }
    return captures;
}

}  // namespace vistrel::commands
