#pragma once
// Plugs the settings window's four commands into the dispatcher.
#include "common/result.hpp"
#include "main/dispatch_ipc_command.hpp"
#include "shell/types.hpp"

namespace vistrel::commands {

// The `data` argument of save_config: the settings record in object or array form, read strictly.
// Gives the whole record (absent members at their defaults) or the reader's reason for refusing it.
Result<shell::Json> read_config_argument(const shell::Json& value);

// get_config, save_config, get_version and open_site; fails when one is registered already.
Result<void> register_settings_commands(app::CommandRegistry& registry);

}  // namespace vistrel::commands
