#pragma once
// One horizontal strip of a PNG image's pixel stream, filtered and compressed on its own.
// The strips' outputs, in row order, form one zlib stream: the first strip carries the
// zlib header, each other strip's raw-deflate segment ends on a byte boundary with a sync
// flush, the last one ends the deflate stream. The Adler-32 trailer is left to the caller,
// which combines the strips' checksums.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/result.hpp"
#include "image/rgba_image.hpp"

namespace vistrel::image {

struct StripRows {
    std::uint32_t first;
    std::uint32_t end;  // one past the last row
};

struct CompressedStrip {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    // CRC-32 of each IDAT chunk that frames this strip: its bytes cut every kMaxIdatData.
    std::vector<std::uint32_t> chunk_crcs;
    std::uint32_t adler = 1;            // Adler-32 of the strip's filtered rows alone
    std::size_t filtered_size = 0;      // their length, to combine the checksums
};

Result<CompressedStrip> compress_strip(const RgbaImage& image, StripRows rows, bool opens_stream,
                                       bool closes_stream);

}  // namespace vistrel::image
