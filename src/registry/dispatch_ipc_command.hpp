#pragma once
// Routes a page command to its row of a command table: an immediate body runs on the
// event-loop thread and answers before the dispatcher returns; a task body runs on the runtime
// and answers when it ends.
#include <span>

#include "registry/command_row.hpp"
#include "shell/command.hpp"

namespace vistrel::registry {

// Compares the call's name with the table's names in order, whole and byte for byte; the first
// equal one decides. True when a row was found: the call has been answered or handed to a task
// that will answer it. False hands it back unanswered ("Command … not found").
bool dispatch_ipc_command(std::span<const CommandRow> table, shell::CommandCall& call);

}  // namespace vistrel::registry
