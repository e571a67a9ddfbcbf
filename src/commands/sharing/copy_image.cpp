#include <algorithm>
#include <cstdint>
#include <utility>

#include "commands/overlays.hpp"
#include "commands/sharing/badge_window.hpp"
#include "commands/sharing/result_notification.hpp"
#include "commands/sharing/sharing_commands.hpp"
#include "config/config_file.hpp"
#include "image/image_decoder.hpp"
#include "uploader/image_data_url.hpp"

namespace vistrel::commands {

namespace {

constexpr const char* kCopiedMessage = "Imagem copiada!";

// The picture is a region of one monitor's capture: more than twice the largest monitor is no
// capture, and is refused before its pixels are allocated.
image::ImageSizeLimit capture_size_limit(const shell::AppHandle& app) {
    image::ImageSizeLimit limit;
    auto monitors = app.screens().list_monitors();
    if (!monitors || monitors->empty()) return limit;
    std::uint64_t largest = 0;
    for (const auto& monitor : *monitors) largest = std::max(largest, std::uint64_t{monitor.width} * monitor.height);
    limit.max_pixels = std::min(limit.max_pixels, 2 * largest);
    return limit;
}

// Decodes the image to RGBA pixels and hands them to the clipboard.
Result<void> place_image_on_clipboard(const shell::AppHandle& app, const std::string& data_url) {
    auto bytes = uploader::decode_image_data_url(data_url);
    if (!bytes) return fail(bytes.error());
    auto image = image::decode_image(*bytes, capture_size_limit(app));
    if (!image) return fail(image.error());
    const shell::RgbaPixels pixels{image->width(), image->height(), std::move(*image).take_pixels()};
    return app.clipboard().write_image(pixels);
}

}  // namespace

shell::Task<Result<shell::Json>> copy_image(shell::AppHandle app, std::string data_url) {
    if (auto placed = place_image_on_clipboard(app, data_url); !placed) co_return fail(placed.error());
    reset_capture_session(app);
    if (config::load_config().showNotification) show_result_notification(app, kCopiedMessage);
    co_await show_success_badge(app, kCopiedMessage);
    co_return shell::Json{{"success", true}};
}

}  // namespace vistrel::commands
