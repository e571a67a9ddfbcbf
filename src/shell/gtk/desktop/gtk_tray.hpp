#pragma once
#include <memory>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// Tray icons as XEmbed status icons: left click reported as button down then up, the
// menu opened on right click only. Without a tray host on the screen an icon is simply
// never embedded (nothing shows and nothing fails). Destroy it on the GTK main thread.
std::unique_ptr<Tray> make_gtk_tray(EventLoop& loop);

}  // namespace vistrel::shell::desktop
