#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// Desktop notifications through the session's notification service. The D-Bus call runs on
// a thread of its own; a caller waits at most `answer_limit` for it, so a missing or hung
// service gives an error text instead of a hang.
std::unique_ptr<Notifications> make_libnotify_notifications(std::string app_name,
                                                            std::chrono::milliseconds answer_limit);

}  // namespace vistrel::shell::desktop
