#pragma once
// Decodes an image file held in memory into 8-bit RGBA. The format is recognised from the
// bytes themselves; PNG (any colour type, bit depth or interlacing) is the one decoded.
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "image/rgba_image.hpp"

namespace vistrel::image {

inline constexpr std::uint32_t kMaxImageSide = 16384;

// The largest picture a decode may produce. It is checked against the file's header before the
// pixels are allocated, so a few bytes that claim a huge picture cost nothing.
struct ImageSizeLimit {
    std::uint32_t max_side = kMaxImageSide;
    std::uint64_t max_pixels = std::uint64_t{kMaxImageSide} * kMaxImageSide;
};

Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes, ImageSizeLimit limit = {});

}  // namespace vistrel::image
