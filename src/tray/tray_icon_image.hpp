#pragma once
// The tray icon's picture: a PNG built into the program, decoded when the tray is made.
#include <cstdint>
#include <span>

#include "shell/types.hpp"

namespace vistrel::tray {

// The PNG's pixels as 8-bit RGBA. A PNG that cannot be decoded is logged and gives one fully
// transparent pixel, so the tray still works, with an invisible icon.
shell::RgbaPixels decode_tray_icon(std::span<const std::uint8_t> png);

// The built-in 32 x 32 tray picture, decoded.
shell::RgbaPixels tray_icon_pixels();

}  // namespace vistrel::tray
