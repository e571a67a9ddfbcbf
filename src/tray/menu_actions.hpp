#pragma once
// What the entries common to every tray menu do. Every installed menu handler receives every
// click, so each handler runs these for the entries it shares with the others.
#include <string_view>

#include "shell/app.hpp"

namespace vistrel::tray {

// Starts a capture on the runtime with its own copy of the handle, and forgets it.
void start_capture_task(const shell::AppHandle& app);

// "capture" starts a capture task, "config" opens the settings window, "quit" asks the
// program to end with code 0. Returns false for any other id, leaving it to the caller.
bool run_shared_menu_action(const shell::AppHandle& app, std::string_view item_id);

}  // namespace vistrel::tray
