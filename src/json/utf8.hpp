#pragma once
// UTF-8 validation for text that arrives from outside (files, network answers).
#include <cstddef>
#include <optional>
#include <string_view>

namespace vistrel::json {

// Offset of the first byte that does not start a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points above U+10FFFF included), or nothing when the whole text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

}  // namespace vistrel::json
