#pragma once
// Status codes as people read them: "404 Not Found".
#include <optional>
#include <string>
#include <string_view>

namespace vistrel::uploader {

// The registered reason phrase of a status code, if it has one.
std::optional<std::string_view> reason_phrase(long status);

// The code, a space and its reason phrase, or "<unknown status code>" in place of the phrase.
std::string status_line_text(long status);

}  // namespace vistrel::uploader
