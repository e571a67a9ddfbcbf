#pragma once
// The one entry point of every capture: admits one at a time, captures every monitor,
// stores the images under their overlay labels and hands them to the overlays.
#include "shell/app.hpp"

namespace vistrel::commands {

// Every outcome is logged; a capture that reaches its overlays stays under way until a
// page ends it.
shell::Task<void> do_start_capture(shell::AppHandle app);

}  // namespace vistrel::commands
