#pragma once
#include <string_view>

namespace vistrel::pages {

// The content type sent for a table path, by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace vistrel::pages
