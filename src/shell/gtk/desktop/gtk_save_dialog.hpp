#pragma once
#include <memory>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// The save dialog as a GTK file chooser, run on the main thread while the caller waits.
std::unique_ptr<Dialogs> make_gtk_dialogs(EventLoop& loop);

}  // namespace vistrel::shell::desktop
