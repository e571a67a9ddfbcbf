#pragma once
#include <memory>

#include "shell/gtk/desktop/status_notifier_item.hpp"
#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// Tray icons shown as StatusNotifierItems while a StatusNotifierWatcher is on the session bus,
// and as classic XEmbed icons while none is (no session bus included); each icon moves over
// when a watcher comes or goes. Destroy it on the GTK main thread.
std::unique_ptr<Tray> make_gtk_tray(EventLoop& loop, StatusNotifierIdentity identity);

}  // namespace vistrel::shell::desktop
