#pragma once
// Hands every page the window system reports lost to the recovery of its window.
#include "shell/app.hpp"

namespace vistrel::app {

// Installs the handler; before the first window is created.
void recover_lost_pages(const shell::AppHandle& app);

}  // namespace vistrel::app
