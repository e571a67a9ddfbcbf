#include "main/command_bodies.hpp"

#include <cstdio>
#include <cstdlib>

#include "commands/capture_commands.hpp"
#include "commands/settings/register_settings_commands.hpp"
#include "commands/sharing/sharing_commands.hpp"

namespace vistrel::app {
namespace {

using shell::Json;

template <typename T>
CommandResult as_output(Result<T> result) {
    if (!result) return fail(result.error());
    return CommandOutput(std::move(result.value()));
}

commands::AppState& state_of(const CommandInputs& in) { return in.app.get_managed_state<commands::AppState>(); }

shell::Task<CommandResult> selection_cancel_task(CommandInputs in) {
    co_return CommandOutput(commands::selection_cancel(in.app));
}

shell::Task<CommandResult> selection_complete_task(CommandInputs) {
    co_return CommandOutput(commands::selection_complete());
}

shell::Task<CommandResult> get_screenshot_data_task(CommandInputs in) {
    co_return as_output(commands::get_screenshot_data(in.window_label, state_of(in)));
}

// The sharing bodies' tasks are named before they are awaited: g++ 12 mishandles
// temporaries inside a co_await expression.
shell::Task<CommandResult> upload_image_task(CommandInputs in) {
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

// A body that does not fit its row is a programming error, found at the first start.
void must(Result<void> done) {
    if (done) return;
    std::fprintf(stderr, "%s\n", done.error().c_str());
    std::abort();
}

void add(CommandRegistry& registry, std::string_view name, CommandBody body) {
    must(registry.register_command(name, std::move(body)));
}

}  // namespace

std::shared_ptr<const CommandRegistry> make_command_registry() {
    auto registry = std::make_shared<CommandRegistry>();
    add(*registry, "overlay_ready", {ImmediateBody([](const CommandInputs& in) {
            return as_output(commands::overlay_ready(in.window_label, in.app, state_of(in)));
        })});
    add(*registry, "show_overlay", {ImmediateBody([](const CommandInputs& in) {
            return as_output(commands::show_overlay(in.window_label, in.app, state_of(in)));
        })});
    add(*registry, "selection_cancel", {TaskBody(selection_cancel_task)});
    add(*registry, "selection_complete", {TaskBody(selection_complete_task)});
    add(*registry, "upload_image", {TaskBody(upload_image_task)});
    add(*registry, "save_image", {TaskBody(save_image_task)});
    add(*registry, "copy_image", {TaskBody(copy_image_task)});
    add(*registry, "get_screenshot_data", {TaskBody(get_screenshot_data_task)});
    must(commands::register_settings_commands(*registry));
    return registry;
}

}  // namespace vistrel::app
