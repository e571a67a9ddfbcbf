#pragma once
// The bodies of the settings window's commands. The dispatcher reads their inputs (the `data`
// argument through config::read_config_value) and turns their answers into the page's.
#include "common/result.hpp"
#include "config/config.hpp"
#include "shell/app.hpp"
#include "shell/types.hpp"

namespace vistrel::commands {

// The stored settings as an object with the six keys in declared order. Never fails and never
// creates the settings file.
shell::Json get_config(const shell::AppHandle& app);

// Switches start at login by `startWithWindows` first (a failure there is ignored), then writes
// the settings file. Answers {"success":true}, or the file system's text when the write fails.
shell::Task<Result<shell::Json>> save_config(shell::AppHandle app, config::Config data);

// The program's version text as a JSON string.
shell::Json get_version();

// Opens the service's base address in the default browser. Answers null, or the reason it could
// not be opened.
shell::Task<Result<shell::Json>> open_site(shell::AppHandle app);

}  // namespace vistrel::commands
