/*
 * Exposes the settings commands as separate bodies for a command table. Two immediate bodies
 * answer from get_config and get_version. Two task bodies await save_config and open_site and
 * convert their Result through as_command. read_config_argument checks save_config's data argument
 * for the table, and save_config_body reads it again into a typed config.
 */
#include "commands/settings/settings_command_bodies.hpp"

#include <utility>

#include "commands/settings/settings_commands.hpp"
#include "config/config.hpp"
#include "json/record.hpp"

namespace vistrel::commands {

namespace {

using registry::CommandInputs;
using registry::CommandOutput;
using registry::CommandResult;

// An error text becomes the command's failure, and a JSON value becomes its output unchanged.
shell::Task<CommandResult> as_command(shell::Task<Result<shell::Json>> body) {
    auto answer = co_await std::move(body);
    if (!answer) co_return fail(answer.error());
    co_return CommandOutput(std::move(*answer));
}

}  // namespace

Result<shell::Json> read_config_argument(const shell::Json& value) {
    auto data = config::read_config_value(value);
    if (!data) return fail(data.error());
    return shell::Json(json::record_to_json(*data, config::kConfigFields));
}

CommandResult get_config_body(const CommandInputs& inputs) { return CommandOutput(get_config(inputs.app)); }

CommandResult get_version_body(const CommandInputs&) { return CommandOutput(get_version()); }

shell::Task<CommandResult> save_config_body(CommandInputs inputs) {
    // The argument was read by read_config_argument, so it reads again.
    auto data = config::read_config_value(inputs.argument);
    if (!data) co_return fail(data.error());
    co_return co_await as_command(save_config(std::move(inputs.app), std::move(*data)));
}

// open_site's answer, null on success, passes straight through as_command.
shell::Task<CommandResult> open_site_body(CommandInputs inputs) { return as_command(open_site(std::move(inputs.app))); }

}  // namespace vistrel::commands
