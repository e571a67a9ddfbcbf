/*
 * Builds the program's command table, a static array that pairs each command name with its body.
 * Immediate rows wrap a lambda that returns its result at once. Task rows name a coroutine that is
 * awaited and turned into a command result. `as_output` turns each `Result` into a command result,
 * passing any error through, and `state_of` fetches the shared `commands::AppState` from the app.
 */
#include "main/command_bodies.hpp"

#include <array>

#include "commands/capture_commands.hpp"
#include "commands/settings/settings_command_bodies.hpp"
#include "commands/sharing/sharing_commands.hpp"

namespace vistrel::app {
namespace {

using registry::CommandInputs;
using registry::CommandOutput;
using registry::CommandResult;
using registry::ImmediateBody;
using registry::TaskBody;
using registry::TextArgument;

// Turns a success value into a `CommandOutput`; an error passes through with its text unchanged.
template <typename T>
CommandResult as_output(Result<T> result) {
    if (!result) return fail(result.error());
    return CommandOutput(std::move(result.value()));
}

// Only the bodies that need the shared state call this.
commands::AppState& state_of(const CommandInputs& in) { return in.app.get_managed_state<commands::AppState>(); }

shell::Task<CommandResult> selection_cancel_task(CommandInputs in) {
    co_return CommandOutput(commands::selection_cancel(in.app));
}

shell::Task<CommandResult> selection_complete_task(CommandInputs) {
    co_return CommandOutput(commands::selection_complete());
}

// Rows that read the window receive the calling window's label in `in.window_label`.
shell::Task<CommandResult> get_screenshot_data_task(CommandInputs in) {
    co_return as_output(commands::get_screenshot_data(in.window_label, state_of(in)));
}

// The sharing bodies' tasks are named before they are awaited: g++ 12 mishandles
// temporaries inside a co_await expression.
shell::Task<CommandResult> upload_image_task(CommandInputs in) {
    // The text argument is read as a string for the row's "dataUrl" key.
    auto body = commands::upload_image(in.app, in.argument.get<std::string>());
    co_return as_output(co_await std::move(body));
}

shell::Task<CommandResult> save_image_task(CommandInputs in) {
    auto body = commands::save_image(in.app, state_of(in), in.argument.get<std::string>());
    co_return as_output(co_await std::move(body));
}

shell::Task<CommandResult> copy_image_task(CommandInputs in) {
    auto body = commands::copy_image(in.app, in.argument.get<std::string>());
    co_return as_output(co_await std::move(body));
}

}  // namespace

std::span<const registry::CommandRow> command_table() {
    // Built once, on first call. Fields a row leaves out keep their defaults, so `reads_window`
    // stays false and the row takes no argument.
    static const std::array<registry::CommandRow, 13> table{{
        {.name = "overlay_ready", .reads_window = true, .body = ImmediateBody([](const CommandInputs& in) {
             return as_output(commands::overlay_ready(in.window_label, in.app, state_of(in)));
         })},
        {.name = "show_overlay", .reads_window = true, .body = ImmediateBody([](const CommandInputs& in) {
             return as_output(commands::show_overlay(in.window_label, in.app, state_of(in)));
         })},
        {.name = "overlay_dimmed", .reads_window = true, .body = ImmediateBody([](const CommandInputs& in) {
             return as_output(commands::overlay_dimmed(in.window_label, in.app));
         })},
        {.name = "selection_cancel", .body = TaskBody(selection_cancel_task)},
        {.name = "selection_complete", .body = TaskBody(selection_complete_task)},
        {.name = "upload_image", .argument = TextArgument{"dataUrl"}, .body = TaskBody(upload_image_task)},
        {.name = "save_image", .argument = TextArgument{"dataUrl"}, .body = TaskBody(save_image_task)},
        {.name = "copy_image", .argument = TextArgument{"dataUrl"}, .body = TaskBody(copy_image_task)},
        {.name = "get_config", .body = ImmediateBody(commands::get_config_body)},
        {.name = "save_config",
         .argument = registry::RecordArgument{"data", commands::read_config_argument},
         .body = TaskBody(commands::save_config_body)},
        {.name = "get_version", .body = ImmediateBody(commands::get_version_body)},
        {.name = "open_site", .body = TaskBody(commands::open_site_body)},
        {.name = "get_screenshot_data", .reads_window = true, .body = TaskBody(get_screenshot_data_task)},
    }};
    // The span refers to the static array, so it stays valid for the rest of the program.
    return table;
}

}  // namespace vistrel::app
