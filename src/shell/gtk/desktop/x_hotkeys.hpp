#pragma once
#include <memory>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// Global hotkeys as passive key grabs on the X root window. The handler runs on the main
// thread when the combination goes down (a held key gives one call) and on a short-lived
// thread of its own when it is released. Destroy it on the GTK main thread.
std::unique_ptr<Hotkeys> make_x_hotkeys(EventLoop& loop);

}  // namespace vistrel::shell::desktop
