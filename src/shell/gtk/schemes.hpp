#pragma once
// Where the shell's own operations sit on the command protocol.
#include <string_view>

#include "shell/protocols.hpp"

namespace vistrel::shell::gtk {

inline constexpr std::string_view kShellPrefix = "__shell/";

}  // namespace vistrel::shell::gtk
