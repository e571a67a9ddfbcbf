#pragma once
// Content-security-policy hash sources for scripts.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vistrel::embed {

// Line ends as the HTML parser hands script text to the engine: CR LF and a lone CR become LF.
std::string normalize_line_ends(std::string_view text);

// "'sha256-<standard padded Base64>'" of the text with its line ends normalised.
Result<std::string> script_hash_source(std::string_view script);

}  // namespace vistrel::embed
