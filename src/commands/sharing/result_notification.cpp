/*
 * Sends each sharing result notification through shell::notify_user, with the commands log channel
 * and a fixed title.
 */
#include "commands/sharing/result_notification.hpp"

#include "log/log.hpp"
#include "shell/notify_user.hpp"

namespace vistrel::commands {

void show_result_notification(const shell::AppHandle& app, const std::string& body) {
    shell::notify_user(app, log::kCommands, "Vistrel", body);
}

}  // namespace vistrel::commands
