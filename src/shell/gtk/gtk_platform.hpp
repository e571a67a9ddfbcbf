#pragma once
// The Linux/X11 backend of the shell: GTK 3 and WebKitGTK on the main thread, Xlib for
// monitors and capture. Call on the thread that will run the event loop.
#include "shell/platform.hpp"

namespace vistrel::shell::gtk {

// Opens the display; fails with "não foi possível abrir o display" and the reason.
Result<Platform> make_gtk_platform();

}  // namespace vistrel::shell::gtk
