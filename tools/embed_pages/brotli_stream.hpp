#pragma once
// Brotli streams with the 22-bit window that every table entry uses.
#include <span>
#include <vector>

#include "common/result.hpp"

namespace vistrel::embed {

inline constexpr int kWindowBits = 22;

using Bytes = std::vector<unsigned char>;

// Best compression the encoder has.
Result<Bytes> compress_stream(std::span<const unsigned char> plain);

// The bytes kept as they are: uncompressed meta-blocks and a final empty one. For data that is
// compressed already, where the encoder would only add work for the decoder.
Bytes stored_stream(std::span<const unsigned char> plain);

// True when the stream decodes to exactly these bytes.
bool stream_holds(std::span<const unsigned char> stream, std::span<const unsigned char> plain);

}  // namespace vistrel::embed
