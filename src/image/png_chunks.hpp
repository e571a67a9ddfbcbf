#pragma once
// The PNG file frame: signature and chunks (length, type, data, CRC-32 of type and data).
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vistrel::image::png {

inline constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
// IDAT data is cut into chunks of at most this size; the format allows up to 2^31 - 1.
inline constexpr std::size_t kMaxIdatData = std::size_t{1} << 20;

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value);

// CRC-32 of a chunk's type followed by its data.
std::uint32_t chunk_crc(std::string_view type, std::span<const std::uint8_t> data);

// Appends a whole chunk, computing its CRC.
void append_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data);

// Appends a chunk whose CRC is already known.
void append_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data,
                  std::uint32_t crc);

}  // namespace vistrel::image::png
