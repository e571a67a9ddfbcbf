/*
 * Builds PNG chunk bytes: a big-endian length, the type, the data, then a CRC-32 over type and
 * data. The CRC can also be computed separately and passed in, as the encoder does for IDAT slices
 * hashed on worker threads.
 */
#include "image/png_chunks.hpp"

#include <libdeflate.h>

namespace vistrel::image::png {

// Most significant byte first, the byte order PNG uses.
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

std::uint32_t chunk_crc(std::string_view type, std::span<const std::uint8_t> data) {
    const std::uint32_t crc = libdeflate_crc32(0, type.data(), type.size());
    // Given no buffer, libdeflate answers the initial value instead of `crc`.
    return data.empty() ? crc : libdeflate_crc32(crc, data.data(), data.size());
}

void append_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    append_chunk(out, type, data, chunk_crc(type, data));
}

void append_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data,
                  std::uint32_t crc) {
    // The length counts the data only; an empty IEND chunk, for example, is 12 bytes, all
    // overhead.
    append_u32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    append_u32(out, crc);
}

}  // namespace vistrel::image::png
