#pragma once
#include <string>

#include "shell/app.hpp"

namespace vistrel::app {

// Shows a desktop notification without waiting; whether it could be shown is not looked at.
inline void notify_user(const shell::AppHandle& app, const std::string& title, const std::string& body) {
    if (auto* notifications = app.notifications()) (void)notifications->show_notification(title, body);
}

}  // namespace vistrel::app
