#pragma once
// One row of a command table: a page command's name beside its body, with the one keyed
// argument it reads and whether it reads the calling window. How a command runs is the kind of
// its body, and only a record argument carries a reader, so a row cannot contradict itself.
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.hpp"
#include "shell/command.hpp"
#include "shell/runtime.hpp"

namespace vistrel::registry {

// What the dispatcher read for a body, in the row's order. Bodies reach AppState through
// `app.get_managed_state<AppState>()`.
struct CommandInputs {
    shell::AppHandle app;
    shell::Json argument;      // the keyed argument as read; null for a command that reads none
    std::string window_label;  // the calling window, for commands that read it
};

using CommandOutput = std::variant<shell::Json, shell::Bytes>;  // a JSON value or raw bytes
using CommandResult = Result<CommandOutput>;                   // the error is the page's text

// Runs on the event-loop thread and answers before the dispatcher returns.
using ImmediateBody = std::function<CommandResult(const CommandInputs&)>;
// Runs as a task on the runtime, called with the inputs by value; the task it returns owns them.
using TaskBody = std::function<shell::Task<CommandResult>(CommandInputs)>;

// Reads a record argument; the error is the reader's description of what does not fit. Its
// result is what the body receives as `argument`.
using RecordReader = std::function<Result<shell::Json>(const shell::Json& value)>;

struct NoArgument {};
struct TextArgument {
    std::string_view key;  // camelCase, as the page sends it
};
struct RecordArgument {
    std::string_view key;
    RecordReader read;
};
using Argument = std::variant<NoArgument, TextArgument, RecordArgument>;

struct CommandRow {
    std::string_view name;
    Argument argument;
    bool reads_window = false;  // the calling window is an input
    std::variant<ImmediateBody, TaskBody> body;
};

}  // namespace vistrel::registry
