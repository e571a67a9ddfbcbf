#pragma once
// The facilities an application registers, each set up in order while it is built.
#include <functional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/logging_settings.hpp"

namespace vistrel::shell {

// Configures the logger (see log_settings_for) from the application's name and identifier.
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
