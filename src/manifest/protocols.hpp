#pragma once
// The shell's protocols, all on the pseudo-host "localhost":
//   pages     vistrel://localhost/windows/overlay.html   the page origin, "'self'" in the policy
//   commands  vistrel-ipc://localhost/<command>          what __HOST__.core.invoke reaches
//   assets    vistrel-asset://localhost/…                 registered by nobody; the policy names it
// The policy names the command and asset protocols in two forms: the scheme source
// ("vistrel-ipc:"), which is how the web view addresses them, and the same protocol as an
// ordinary web address on its own local pseudo-host ("http://vistrel-ipc.localhost"), the form
// an engine without custom schemes would use, so the policy stays right on either.
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::manifest {

inline constexpr std::string_view kPageScheme = "vistrel";
inline constexpr std::string_view kCommandScheme = "vistrel-ipc";
inline constexpr std::string_view kAssetScheme = "vistrel-asset";
inline constexpr std::string_view kPseudoHost = "localhost";

// "vistrel://localhost/" followed by a path relative to the page tree ("windows/config.html").
std::string page_url(std::string_view relative_path);

// {"<scheme>:", "http://<scheme>.localhost"}
std::vector<std::string> protocol_sources(std::string_view scheme);

}  // namespace vistrel::manifest
