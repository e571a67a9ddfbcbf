#pragma once
// Desktop-like RGBA frames for the encoder benchmarks, the same for every run (fixed seed).
#include <cstdint>

#include "image/rgba_image.hpp"

namespace vistrel::bench {

// Flat background, window chrome and lines of small anti-aliased glyphs.
image::RgbaImage text_like_frame(std::uint32_t width, std::uint32_t height);

// Smooth colour gradients with sensor-like noise on top.
image::RgbaImage photo_like_frame(std::uint32_t width, std::uint32_t height);

}  // namespace vistrel::bench
