#pragma once
// Stand-ins for the desktop facilities a backend does not offer or the program does not
// register, so that every facility exists once the application is built.
#include "shell/platform.hpp"

namespace vistrel::shell {

// Fills every empty desktop facility of `platform` (tray, hotkeys, notifications, clipboard,
// dialogs, URL opening, start at login) with one that does nothing. Where a caller must learn
// of the absence, the stand-in answers with the text the program shows for it.
void stand_in_for_absent_facilities(Platform& platform);

}  // namespace vistrel::shell
