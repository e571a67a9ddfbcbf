#pragma once
#include <memory>

#include "shell/gtk/desktop/main_thread.hpp"
#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// The save dialog as a GTK file chooser, run on the main thread while the caller waits.
std::unique_ptr<Dialogs> make_gtk_dialogs(GtkMainThread main_thread);

}  // namespace vistrel::shell::desktop
