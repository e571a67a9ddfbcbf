#pragma once
// How the running program lives and ends: the run-event handler and the second-launch callback.
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace vistrel::app {

// Keeps the program alive when its last window closes (no exit code); lets an exit request
// that carries a code through.
void veto_exit_request(const shell::AppHandle& app, shell::RunEvent& event);

// A second launch of the executable starts a capture here; its arguments are not read.
void on_second_instance(const shell::AppHandle& app, std::vector<std::string> args, std::string cwd);

shell::Task<void> capture_from_second_instance_task(shell::AppHandle app);

}  // namespace vistrel::app
