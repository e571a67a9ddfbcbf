#pragma once
// From the path of a page-protocol request to the table path it names.
#include <string>
#include <string_view>

namespace vistrel::pages {

// Percent escapes decoded, the result read as UTF-8 with each malformed sequence replaced by
// U+FFFD. A "%" without two hex digits after it stays as it is.
std::string percent_decode_lossy(std::string_view text);

// One trailing "/" removed, decoded, "/index.html" for the root, then made absolute with single
// "/" between its components ("." components dropped): "/windows/overlay.html".
std::string table_key_for_request(std::string_view request_path);

}  // namespace vistrel::pages
