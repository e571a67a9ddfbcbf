/*
 * Turns logging choices into log settings, writing "<name>.log" under the user data folder's
 * identifier/logs; the folder stays unset when no data folder is known.
 */
#include "shell/logging_settings.hpp"

#include "common/user_dirs.hpp"

namespace vistrel::shell {

log::Settings log_settings_for(const LoggingSettings& settings, const std::string& name, const std::string& identifier) {
    log::Settings out;
    out.limit = settings.limit;
    out.size_limit = settings.size_limit;
    out.to_stdout = settings.to_stdout;
    out.file_name = name + ".log";
    if (auto data = user_data_dir(); !data.empty()) out.folder = data / identifier / "logs";
    return out;
}

}  // namespace vistrel::shell
