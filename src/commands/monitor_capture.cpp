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

ScreenshotMeta meta_of(const MonitorCapture& capture) {
    return {capture.width, capture.height, capture.scale_factor, capture.safe_bottom, capture.safe_top};
}

PreloadEntry overlay_entry_of(const MonitorCapture& capture) {
    return {capture.label, capture.scale_factor, capture.x, capture.y, capture.width, capture.height};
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
        captures.push_back({overlay_label(i), std::move(png.value()), static_cast<double>(monitor.scale_factor),
                            static_cast<double>(monitor.height), 0.0, monitor.x, monitor.y, monitor.width,
                            monitor.height});
    }
    return captures;
}

}  // namespace vistrel::commands
