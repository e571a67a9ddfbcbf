#pragma once
// The default window icon: the application icon reduced to a small square.
#include <span>
#include <vector>

#include "common/result.hpp"

namespace vistrel::embed {

// Decodes a PNG file and averages it down to side × side RGBA pixels, rows top down.
Result<std::vector<unsigned char>> reduced_icon(std::span<const unsigned char> png, std::size_t side);

}  // namespace vistrel::embed
