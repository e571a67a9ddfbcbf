#pragma once
// The settings window's four commands in the form of a command table's row: their record
// reader and their bodies. The program's table names them.
#include "common/result.hpp"
#include "registry/command_row.hpp"
#include "shell/types.hpp"

namespace vistrel::commands {

// The `data` argument of save_config: the settings record in object or array form, read strictly.
// Gives the whole record (absent members at their defaults) or the reader's reason for refusing it.
Result<shell::Json> read_config_argument(const shell::Json& value);

registry::CommandResult get_config_body(const registry::CommandInputs& inputs);
registry::CommandResult get_version_body(const registry::CommandInputs& inputs);
shell::Task<registry::CommandResult> save_config_body(registry::CommandInputs inputs);
shell::Task<registry::CommandResult> open_site_body(registry::CommandInputs inputs);

}  // namespace vistrel::commands
