/*
 * Shows a desktop notification through the app and logs a failure under target, naming the
 * notification's title.
 */
#include "shell/notify_user.hpp"

#include <fmt/format.h>

#include "shell/log_failure.hpp"

namespace vistrel::shell {

void notify_user(const AppHandle& app, std::string_view target, const std::string& title, const std::string& body) {
    shell::log_if_failed(app.notifications().show_notification(title, body), target,
                         fmt::format("notificação \"{}\" não exibida", title));
}

}  // namespace vistrel::shell
