#pragma once
// libpng as an independent judge of the program's PNG files, and as a source of PNG
// files in layouts the program never writes itself.
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::testing {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;  // empty when decoding succeeded
};

// Decodes to 8-bit RGBA; libpng verifies every chunk CRC and the zlib Adler-32.
DecodedPng decode_with_libpng(const std::vector<std::uint8_t>& png);

struct PngLayout {
    int colour_type;  // PNG_COLOR_TYPE_*
    int bit_depth;
    bool interlaced = false;
};

// Writes `samples` (rows of the layout's samples, big-endian when 16-bit) as a PNG file.
// A palette layout uses `palette` (RGB triples) and `palette_alpha` (a tRNS entry each).
std::vector<std::uint8_t> encode_with_libpng(std::uint32_t width, std::uint32_t height, PngLayout layout,
                                             const std::vector<std::uint8_t>& samples,
                                             const std::vector<std::uint8_t>& palette = {},
                                             const std::vector<std::uint8_t>& palette_alpha = {});

}  // namespace vistrel::testing
