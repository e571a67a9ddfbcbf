#pragma once
#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace vistrel::shell {

// Shows a desktop notification without waiting for the user; a failure to show it is logged
// under `target`.
void notify_user(const AppHandle& app, std::string_view target, const std::string& title, const std::string& body);

}  // namespace vistrel::shell
