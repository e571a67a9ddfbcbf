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

#include "shell/protocols.hpp"

namespace vistrel::manifest {

using shell::kAssetScheme;
using shell::kCommandScheme;
using shell::kPageScheme;
using shell::kPseudoHost;
using shell::page_url;

// {"<scheme>:", "http://<scheme>.localhost"}
std::vector<std::string> protocol_sources(std::string_view scheme);

}  // namespace vistrel::manifest
