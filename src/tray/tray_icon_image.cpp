/*
 * Decodes the built-in PNG into the RGBA record the tray takes, or into one transparent pixel when
 * decoding fails.
 */
#include "tray/tray_icon_image.hpp"

#include <utility>

#include <fmt/format.h>

#include "image/image_decoder.hpp"
#include "log/log.hpp"
#include "tray_icon_png.hpp"

namespace vistrel::tray {

shell::RgbaPixels decode_tray_icon(std::span<const std::uint8_t> png) {
    auto decoded = image::decode_image(png);
    if (!decoded) {
        log::error(log::kTray, fmt::format("tray: falha ao decodificar ícone: {}", decoded.error()));
        // A 1 x 1 image needs width * height * 4 = 4 bytes; all zero means alpha 0.
        return shell::RgbaPixels{1, 1, shell::Bytes(4, 0)};
    }
    const auto width = decoded->width();
    const auto height = decoded->height();
    // Width and height are read before take_pixels moves the pixel buffer out of the decoded
    // image.
    return shell::RgbaPixels{width, height, std::move(*decoded).take_pixels()};
}

shell::RgbaPixels tray_icon_pixels() { return decode_tray_icon(kTrayIconPng); }

}  // namespace vistrel::tray
