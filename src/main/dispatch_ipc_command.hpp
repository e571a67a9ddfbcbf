#pragma once
// Routes every page command to its body: the four immediate ones run on the event-loop thread
// and answer before the dispatcher returns; the others run as tasks on the runtime and answer
// when they end. Modules plug their bodies in by name before the application is built.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.hpp"
#include "main/command_table.hpp"
#include "shell/command.hpp"
#include "shell/runtime.hpp"

namespace vistrel::app {

// What the dispatcher read for a body, in the table's order. Bodies reach AppState through
// `app.get_managed_state<AppState>()`.
struct CommandInputs {
    shell::AppHandle app;
    shell::Json argument;      // the keyed argument as read; null for a command that reads none
    std::string window_label;  // the calling window, for commands that read it
};

using CommandOutput = std::variant<shell::Json, shell::Bytes>;  // a JSON value or raw bytes
using CommandResult = Result<CommandOutput>;                   // the error is the page's text

using ImmediateBody = std::function<CommandResult(const CommandInputs&)>;
// Called with the inputs by value; the task it returns owns them.
using TaskBody = std::function<shell::Task<CommandResult>(CommandInputs)>;
// Reads a record argument; the error is the reader's description of what does not fit. Its
// result is what the body receives as `argument`.
using RecordReader = std::function<Result<shell::Json>(const shell::Json& value)>;

struct CommandBody {
    std::variant<ImmediateBody, TaskBody> run;  // must match the table's way of running
    RecordReader read_record;                   // for the command with a record argument only
};

class CommandRegistry {
public:
    // Refused when the name is not in the table, is registered already, or the body does not
    // fit its row. Register everything before the application is built: dispatching reads the
    // registry without locks.
    Result<void> register_command(std::string_view name, CommandBody body);

    // True when the name is in the table and has a body: the call has been answered or handed
    // to a task that will answer it. False hands it back unanswered ("Command … not found").
    bool dispatch_ipc_command(shell::CommandCall& call) const;

private:
    std::array<std::optional<CommandBody>, kCommandTable.size()> bodies_;
};

}  // namespace vistrel::app
