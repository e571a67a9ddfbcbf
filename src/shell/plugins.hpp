#pragma once
// The facilities an application registers, each set up in order while it is built.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log/log.hpp"
#include "shell/app.hpp"

namespace vistrel::shell {

struct LoggingSettings {
    log::Level limit = log::Level::Debug;
    std::uintmax_t size_limit = log::kDefaultSizeLimit;
    bool to_stdout = true;
};

// Standard output plus "<name>.log" in the user's local data folder under the identifier, in "logs".
Plugin init_logging_plugin(LoggingSettings settings);

using SecondInstanceCallback =
    std::function<void(const AppHandle& app, std::vector<std::string> args, std::string cwd)>;
// A second launch hands its arguments over to the running instance and stops the build there
// (build_app answers HandedOver).
Plugin init_single_instance_plugin(SecondInstanceCallback on_second_instance);

Plugin init_global_shortcut_plugin();
Plugin init_autostart_plugin();
Plugin init_notification_plugin();
Plugin init_clipboard_plugin();
Plugin init_dialog_plugin();
Plugin init_opener_plugin();

}  // namespace vistrel::shell
