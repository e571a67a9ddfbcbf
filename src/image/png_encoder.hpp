#pragma once
// PNG encoding of an RGBA picture: colour type 6, depth 8, no interlace, and no chunks
// besides IHDR, IDAT and IEND. Rows get adaptive filtering and the fastest deflate level.
// Strips of rows are filtered and compressed on several threads at once.
#include <cstdint>
#include <vector>

#include "common/result.hpp"
#include "image/rgba_image.hpp"

namespace vistrel::image {

Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image);

}  // namespace vistrel::image
