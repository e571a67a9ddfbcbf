/*
 * Registers the settings window's four commands in the dispatcher's registry. get_config and
 * get_version answer at once; save_config and open_site run as tasks, and as_command turns their
 * Result into a command answer. Only save_config has an argument reader, read_config_argument, and
 * its body reads the same value again to get a typed record.
 */
#include "commands/settings/register_settings_commands.hpp"

#include <string_view>
#include <utility>

#include "commands/settings/settings_commands.hpp"
#include "config/config.hpp"
#include "json/record.hpp"

namespace vistrel::commands {

namespace {

using app::CommandInputs;
using app::CommandOutput;
using app::CommandResult;

CommandResult answer_get_config(const CommandInputs& inputs) { return CommandOutput(get_config(inputs.app)); }

CommandResult answer_get_version(const CommandInputs&) { return CommandOutput(get_version()); }

// An error text becomes the command's failure, and a JSON value becomes its output unchanged.
shell::Task<CommandResult> as_command(shell::Task<Result<shell::Json>> body) {
    auto answer = co_await std::move(body);
    if (!answer) co_return fail(answer.error());
    co_return CommandOutput(std::move(*answer));
}

shell::Task<CommandResult> run_save_config(CommandInputs inputs) {
    // The argument was read by read_config_argument, so it reads again.
    auto data = config::read_config_value(inputs.argument);
    if (!data) co_return fail(data.error());
    co_return co_await as_command(save_config(std::move(inputs.app), std::move(*data)));
}

shell::Task<CommandResult> run_open_site(CommandInputs inputs) {
    return as_command(open_site(std::move(inputs.app)));
}

}  // namespace

Result<shell::Json> read_config_argument(const shell::Json& value) {
    auto data = config::read_config_value(value);
    if (!data) return fail(data.error());
    // The answer is the record rebuilt through kConfigFields, not the input value passed through.
    return shell::Json(json::record_to_json(*data, config::kConfigFields));
}

Result<void> register_settings_commands(app::CommandRegistry& registry) {
    // An empty second member leaves the command without an argument reader.
    const std::pair<std::string_view, app::CommandBody> bodies[] = {
        {"get_config", {app::ImmediateBody(answer_get_config), {}}},
        {"save_config", {app::TaskBody(run_save_config), read_config_argument}},
        {"get_version", {app::ImmediateBody(answer_get_version), {}}},
        {"open_site", {app::TaskBody(run_open_site), {}}},
    };
    // Stops at the first name the registry refuses and returns that error; commands registered
    // before it are not removed here.
    for (const auto& [name, body] : bodies)
        if (auto registered = registry.register_command(name, body); !registered) return registered;
    return {};
}

}  // namespace vistrel::commands
