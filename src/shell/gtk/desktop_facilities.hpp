#pragma once
// The desktop facilities of the Linux backend: tray icon, global hotkeys, notifications,
// clipboard, save dialog, URL opening and start at login.
#include <string>
#include <vector>

#include "shell/platform.hpp"

namespace vistrel::shell {

// Fills those members of `platform`, whose loop is set. Call it on the thread that initialised GTK and runs
// its loop; every facility may then be used from any thread. The programs it opens for the user get
// the environment without the variables named in `own_environment` (set for this program's own use).
void add_desktop_facilities(Platform& platform, std::vector<std::string> own_environment = {});

}  // namespace vistrel::shell
