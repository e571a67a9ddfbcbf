#pragma once
#include <memory>
#include <string>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// Desktop notifications through the session's notification service, shown in order on a
// thread of their own: asking never waits. A notification that cannot be shown is logged.
std::unique_ptr<Notifications> make_libnotify_notifications(std::string app_name);

}  // namespace vistrel::shell::desktop
