#pragma once
// The program's command table with every body plugged in.
#include <memory>

#include "main/dispatch_ipc_command.hpp"

namespace vistrel::app {

std::shared_ptr<const CommandRegistry> make_command_registry();

}  // namespace vistrel::app
