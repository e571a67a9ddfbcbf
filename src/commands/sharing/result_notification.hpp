#pragma once
// The desktop notification that tells the user a sharing command has done its job.
#include <string>

#include "shell/app.hpp"

namespace vistrel::commands {

// Title "Vistrel" and `body`, shown without waiting; its outcome is not looked at.
void show_result_notification(const shell::AppHandle& app, const std::string& body);

}  // namespace vistrel::commands
