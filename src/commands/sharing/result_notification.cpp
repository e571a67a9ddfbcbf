#include "commands/sharing/result_notification.hpp"

namespace vistrel::commands {

void show_result_notification(const shell::AppHandle& app, const std::string& body) {
    if (auto* notifications = app.notifications()) (void)notifications->show_notification("Vistrel", body);
}

}  // namespace vistrel::commands
