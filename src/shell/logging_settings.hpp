#pragma once
// Where and how the logging facility writes, from the application's name and identifier.
#include <cstdint>
#include <string>

#include "log/log.hpp"

namespace vistrel::shell {

struct LoggingSettings {
    log::Level limit = log::Level::Debug;
    std::uintmax_t size_limit = log::kDefaultSizeLimit;
    bool to_stdout = true;
};

// Standard output plus "<name>.log" in the user's local data folder under the identifier, in "logs".
log::Settings log_settings_for(const LoggingSettings& settings, const std::string& name, const std::string& identifier);

}  // namespace vistrel::shell
