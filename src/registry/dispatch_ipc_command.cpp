/*
 * Runs a page command call through a table of CommandRow. dispatch_ipc_command finds the row by
 * name. read_inputs reads the row's keyed argument from the payload and, when the row asks, the
 * calling window. answer turns the body's result, or any reading error, into the responder's
 * reply. Immediate bodies run and answer before dispatch returns; task bodies are spawned with
 * their own copies of the row and call and read their inputs inside the task.
 */
#include "registry/dispatch_ipc_command.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vistrel::registry {
namespace {

using shell::Json;
using Payload = std::variant<Json, shell::Bytes>;

// A mismatch is described by the JSON reader itself.
Result<Json> read_text(const Json& value) {
    try {
        // A non-string value makes the JSON library throw type_error, and its message becomes the
        // failure reason.
        return Json(value.get<std::string>());
    } catch (const Json::type_error& mismatch) {
        return fail(mismatch.what());
    }
}

Result<Json> read_keyed_argument(std::string_view command, std::string_view key, const RecordReader& read_value,
                                 const Payload& payload) {
    const auto invalid = [&](const std::string& reason) {
        return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason));
    };
    if (std::holds_alternative<shell::Bytes>(payload))
        return invalid(fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                   command, key));
    const auto& object = std::get<Json>(payload);
    const auto found = object.find(std::string(key));  // end() for a payload that is no object
    // Example: command "save" with key "path" absent gives "invalid args `path` for command
    // `save`: command save missing required key path".
    if (found == object.end()) return invalid(fmt::format("command {} missing required key {}", command, key));
    auto value = read_value(*found);
    if (!value) return invalid(value.error());
    return value;
}

// The row's keyed argument, or null for a command that reads none.
Result<Json> read_argument(const CommandRow& row, const Payload& payload) {
    if (const auto* text = std::get_if<TextArgument>(&row.argument))
        return read_keyed_argument(row.name, text->key, read_text, payload);
    if (const auto* record = std::get_if<RecordArgument>(&row.argument))
        return read_keyed_argument(row.name, record->key, record->read, payload);
    // NoArgument ignores the payload entirely, including a bytes payload.
    return Json(nullptr);
}

// Keyed argument first, then what the shell supplies.
Result<CommandInputs> read_inputs(const CommandRow& row, const shell::CommandCall& call) {
    auto argument = read_argument(row, call.payload);
    if (!argument) return fail(argument.error());
    CommandInputs inputs{call.app.value(), std::move(*argument), {}};
    if (row.reads_window) {
        // This is checked after the argument, so an argument error is reported first.
        if (!call.window_label) return fail(fmt::format("command {} was not called from a web-view window", row.name));
        inputs.window_label = *call.window_label;
    }
    return inputs;
}

void answer(const shell::Responder& responder, CommandResult result) {
    if (!result) return responder.respond(shell::to_invoke_error(result.error()));
    // Whichever kind the body produced, JSON value or bytes, is moved out to the responder.
    std::visit([&responder](auto& value) { responder.respond(std::move(value)); }, *result);
}

// The task holds its own copy of the row: it may outlive the table it came from.
shell::Task<void> run_task_command(CommandRow row, shell::CommandCall call) {
    auto inputs = read_inputs(row, call);
    if (!inputs) {
        answer(call.responder, fail(inputs.error()));
        co_return;
    }
    answer(call.responder, co_await std::get<TaskBody>(row.body)(std::move(*inputs)));
}

}  // namespace

bool dispatch_ipc_command(std::span<const CommandRow> table, shell::CommandCall& call) {
    // Names are matched exactly and linearly, so with duplicate names the first row wins. An
    // unknown name returns false without answering.
    const auto row = std::ranges::find(table, std::string_view(call.name), &CommandRow::name);
    if (row == table.end()) return false;
    if (const auto* immediate = std::get_if<ImmediateBody>(&row->body)) {
        auto inputs = read_inputs(*row, call);
        answer(call.responder, inputs ? (*immediate)(*inputs) : CommandResult(fail(inputs.error())));
        return true;
    }
    // The app is copied before call is moved into the task, so the caller's call is left
    // moved-from once this returns.
    auto app = call.app.value();
    shell::spawn_async_task(app, run_task_command(*row, std::move(call)));
    return true;
}

}  // namespace vistrel::registry
