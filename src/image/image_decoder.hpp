#pragma once
// Decodes an image file held in memory into 8-bit RGBA. The format is recognised from the
// bytes themselves; PNG (any colour type, bit depth or interlacing) is the one decoded.
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "image/rgba_image.hpp"

namespace vistrel::image {

Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes);

}  // namespace vistrel::image
