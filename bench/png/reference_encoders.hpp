#pragma once
// Single-threaded library encoders at their fastest level with adaptive filtering:
// the yardsticks the program's encoder is measured against.
#include <cstdint>
#include <vector>

#include "image/rgba_image.hpp"

namespace vistrel::bench {

std::vector<std::uint8_t> encode_with_libpng(const image::RgbaImage& image);
std::vector<std::uint8_t> encode_with_libspng(const image::RgbaImage& image);

}  // namespace vistrel::bench
