#pragma once
// The program's command table: the twelve page commands, each name beside its body, in the
// order the dispatcher compares them.
#include <span>

#include "registry/command_row.hpp"

namespace vistrel::app {

std::span<const registry::CommandRow> command_table();

}  // namespace vistrel::app
