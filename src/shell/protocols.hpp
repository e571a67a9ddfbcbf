#pragma once
// The shell's protocols, all on the pseudo-host "localhost":
//   pages     vistrel://localhost/<path of an embedded page>   the pages' origin ("'self'")
//   commands  vistrel-ipc://localhost/<command name>           POST, JSON or raw body
//             vistrel-ipc://localhost/__shell/<operation>      the shell's own operations
//   assets    vistrel-asset://localhost/…                      registered by nobody
#include <string>
#include <string_view>

namespace vistrel::shell {

inline constexpr const char* kPageScheme = "vistrel";
inline constexpr const char* kCommandScheme = "vistrel-ipc";
inline constexpr const char* kAssetScheme = "vistrel-asset";
inline constexpr std::string_view kPseudoHost = "localhost";
inline constexpr std::string_view kPageOrigin = "vistrel://localhost";

// The address of an embedded page from its path in the page tree ("windows/config.html").
inline std::string page_url(std::string_view page) {
    std::string url(kPageOrigin);
    if (page.empty() || page.front() != '/') url += '/';
    return url.append(page);
}

}  // namespace vistrel::shell
