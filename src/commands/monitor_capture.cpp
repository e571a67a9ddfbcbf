#include "commands/monitor_capture.hpp"

#include "commands/alpha_rule.hpp"
#include "image/png_encoder.hpp"
#include "image/rgba_image.hpp"

namespace vistrel::commands {

namespace {

Result<shell::Bytes> capture_as_png(shell::Screens& screens, const shell::MonitorRecord& monitor) {
    auto pixels = screens.capture_monitor_image(monitor);
    if (!pixels) return fail(pixels.error());
    if (transparent_pixels_become_opaque(read_windows_major_version()))
        make_transparent_pixels_opaque(pixels->bytes);
    auto image = image::rgba_image_from_raw(monitor.width, monitor.height, std::move(pixels->bytes));
    if (!image) return fail("o buffer bruto não pôde ser tomado como imagem RGBA");
    return image::encode_png(*image);
}

}  // namespace

ScreenshotMeta meta_of(const MonitorCapture& capture) { return screenshot_meta_of(capture.geometry); }

PreloadEntry overlay_entry_of(const MonitorCapture& capture) {
    return {.label = capture.label, .geometry = capture.geometry};
}

Result<std::vector<MonitorCapture>> capture_all_monitors(const shell::AppHandle& app) {
    auto monitors = app.screens().list_monitors();
    if (!monitors) return fail(monitors.error());
    if (monitors->empty()) return fail("Nenhum monitor detectado");
    std::vector<MonitorCapture> captures;
    captures.reserve(monitors->size());
    for (std::size_t i = 0; i < monitors->size(); ++i) {
        const auto& monitor = (*monitors)[i];
        auto png = capture_as_png(app.screens(), monitor);
        if (!png) return fail(png.error());
        captures.push_back(
            {.label = overlay_label(i), .png = std::move(png.value()), .geometry = geometry_of(monitor)});
    }
    return captures;
}

}  // namespace vistrel::commands
