/*
 * Maps a table path to the content type sent with it, based on how the path ends.
 */
#include "pages/content_type.hpp"

#include <array>
#include <utility>

namespace vistrel::pages {

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // The first matching suffix wins. The match is case-sensitive, so "/logo.PNG" falls through to
    // application/octet-stream.
    for (const auto& [extension, type] : kTypes)
        if (path.ends_with(extension)) return type;
    return "application/octet-stream";
}

}  // namespace vistrel::pages
