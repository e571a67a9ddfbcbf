#pragma once
// Screen pixels as X delivers them (32 bits each, colour masks and byte order of the visual)
// turned into RGBA. The root window has no alpha, so every pixel comes out opaque.
#include <cstddef>
#include <cstdint>

#include "common/result.hpp"

namespace vistrel::shell::gtk {

struct PixelLayout {
    std::uint32_t red_mask = 0;
    std::uint32_t green_mask = 0;
    std::uint32_t blue_mask = 0;
    bool least_significant_byte_first = true;
};

// Each mask must be eight contiguous bits.
Result<void> check_pixel_layout(const PixelLayout& layout);

// `height` rows of `width` pixels, `stride` bytes apart, into `target` (width * height * 4 bytes).
void copy_to_rgba(const std::uint8_t* source, std::size_t stride, std::uint32_t width, std::uint32_t height,
                  const PixelLayout& layout, std::uint8_t* target);

}  // namespace vistrel::shell::gtk
