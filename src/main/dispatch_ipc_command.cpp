/*
 * Routes an IPC call to its body: the command name picks a row of kCommandTable, and that row's
 * index picks the body in bodies_, which register_command fills only after checking the body
 * against the row. Immediate bodies get their inputs read, run and are answered before dispatch
 * returns, while task bodies run in a spawned coroutine that reads the inputs, awaits the body and
 * answers when it ends. Input errors go back through the responder like body errors.
 */
#include "main/dispatch_ipc_command.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vistrel::app {
namespace {

using shell::Json;

// Linear search by name; the position found is also the index into bodies_, which has one slot per
// table row.
std::optional<std::size_t> row_of(std::string_view name) {
    const auto it = std::ranges::find(kCommandTable, name, &CommandRow::name);
    if (it == kCommandTable.end()) return std::nullopt;
    return static_cast<std::size_t>(it - kCommandTable.begin());
}

// A mismatch is described by the JSON reader itself.
Result<Json> read_text(const Json& value) {
    try {
        return Json(value.get<std::string>());
    } catch (const Json::type_error& mismatch) {
        return fail(mismatch.what());
    }
}

// A bytes payload, a missing key and a value the reader rejects all fail with one message naming
// the key and the command.
Result<Json> read_keyed_argument(const CommandRow& row, const RecordReader& read_record,
                                 const std::variant<Json, shell::Bytes>& payload) {
    const auto invalid = [&row](const std::string& reason) {
        return fail(fmt::format("invalid args `{}` for command `{}`: {}", row.key, row.name, reason));
    };
    if (std::holds_alternative<shell::Bytes>(payload))
        return invalid(fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                   row.name, row.key));
    const auto& object = std::get<Json>(payload);
    const auto found = object.find(std::string(row.key));  // end() for a payload that is no object
    if (found == object.end()) return invalid(fmt::format("command {} missing required key {}", row.name, row.key));
    auto value = row.argument == ArgumentKind::Record ? read_record(*found) : read_text(*found);
    if (!value) return invalid(value.error());
    return value;
}

// Keyed argument first, then what the shell supplies.
Result<CommandInputs> read_inputs(const CommandRow& row, const RecordReader& read_record,
                                  const shell::CommandCall& call) {
    // The argument starts as JSON null and the label as empty, which is what bodies of rows that
    // read neither receive; an argument error is reported before a missing window.
    CommandInputs inputs{call.app.value(), nullptr, {}};
    if (row.argument != ArgumentKind::None) {
        auto value = read_keyed_argument(row, read_record, call.payload);
        if (!value) return fail(value.error());
        inputs.argument = std::move(*value);
    }
    if (row.reads_window) {
        if (!call.window_label) return fail(fmt::format("command {} was not called from a web-view window", row.name));
        inputs.window_label = *call.window_label;
    }
    return inputs;
}

// An error goes out as an invoke error; otherwise whichever alternative the body produced, JSON or
// bytes, is moved into the response.
void answer(const shell::Responder& responder, CommandResult result) {
    if (!result) return responder.respond(shell::to_invoke_error(result.error()));
    std::visit([&responder](auto& value) { responder.respond(std::move(value)); }, *result);
}

// Parameters are taken by value so the coroutine frame holds its own copies after
// dispatch_ipc_command has returned.
shell::Task<void> run_task_command(CommandRow row, TaskBody body, RecordReader read_record, shell::CommandCall call) {
    auto inputs = read_inputs(row, read_record, call);
    if (!inputs) {
        answer(call.responder, fail(inputs.error()));
        co_return;
    }
    answer(call.responder, co_await body(std::move(*inputs)));
}

}  // namespace

Result<void> CommandRegistry::register_command(std::string_view name, CommandBody body) {
    const auto index = row_of(name);
    if (!index) return fail(fmt::format("no command {} in the table", name));
    const auto& row = kCommandTable[*index];
    if (bodies_[*index]) return fail(fmt::format("command {} has a body already", name));
    // The body's kind must equal the row's, so a TaskBody for an Immediate row is refused with
    // "runs at once"; a reader must be given exactly when the row takes a record.
    const bool immediate = std::holds_alternative<ImmediateBody>(body.run);
    if (immediate != (row.run == CommandRun::Immediate))
        return fail(fmt::format("command {} runs {}", name, immediate ? "as a task" : "at once"));
    if ((row.argument == ArgumentKind::Record) != static_cast<bool>(body.read_record))
        return fail(fmt::format("command {} takes a record reader only for a record argument", name));
    bodies_[*index] = std::move(body);
    return {};
}

bool CommandRegistry::dispatch_ipc_command(shell::CommandCall& call) const {
    const auto index = row_of(call.name);
    if (!index || !bodies_[*index]) return false;
    const auto& row = kCommandTable[*index];
    const auto& body = *bodies_[*index];
    if (const auto* immediate = std::get_if<ImmediateBody>(&body.run)) {
        auto inputs = read_inputs(row, body.read_record, call);
        answer(call.responder, inputs ? (*immediate)(*inputs) : CommandResult(fail(inputs.error())));
        return true;
    }
    // The handle is read before call is moved into the task, because function arguments are
    // evaluated in no fixed order; the caller's call is left moved-from.
    auto app = call.app.value();
    shell::spawn_async_task(app, run_task_command(row, std::get<TaskBody>(body.run), body.read_record, std::move(call)));
    return true;
}

}  // namespace vistrel::app
