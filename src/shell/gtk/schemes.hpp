#pragma once
// The two URI schemes of the shell, both on the pseudo-host "localhost":
//   pages     vistrel://localhost/<path of an embedded page>   (the pages' origin)
//   commands  vistrel-ipc://localhost/<command name>           POST, JSON or raw body
//             vistrel-ipc://localhost/__shell/<operation>      the shell's own operations
#include <string>
#include <string_view>

namespace vistrel::shell::gtk {

inline constexpr const char* kPageScheme = "vistrel";
inline constexpr const char* kCommandScheme = "vistrel-ipc";
inline constexpr std::string_view kPageOrigin = "vistrel://localhost";
inline constexpr std::string_view kPseudoHost = "localhost";
inline constexpr std::string_view kShellPrefix = "__shell/";

inline std::string page_url(const std::string& page) {
    std::string url(kPageOrigin);
    if (page.empty() || page.front() != '/') url += '/';
    return url + page;
}

}  // namespace vistrel::shell::gtk
