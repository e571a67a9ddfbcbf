#pragma once
// The X server can go away under the program (it was ended, or the session closed). Xlib then
// ends the process from whichever connection notices first; this makes that end say why.

namespace vistrel::shell::gtk {

// The exit code of a program whose display went away.
inline constexpr int kDisplayLostExitCode = 1;

// Replaces Xlib's handler of a lost connection for every display connection of the process:
// one Error record naming the display, then the end with kDisplayLostExitCode.
void report_display_loss();

}  // namespace vistrel::shell::gtk
