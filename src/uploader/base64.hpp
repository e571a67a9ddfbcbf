#pragma once
// Strict Base64: standard alphabet, canonical "=" padding, nothing else allowed.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace vistrel::uploader {

// Fails with "Invalid symbol B, offset O.", "Invalid input length: N",
// "Invalid last symbol B, offset O." or "Invalid padding"; the empty text gives no bytes.
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace vistrel::uploader
