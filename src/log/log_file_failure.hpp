#pragma once
// Why the logger writes to no file: a program that logs nowhere must say so where it can.
#include <optional>
#include <string>

namespace vistrel::log {

// Which file the last configure() could not open, and why; nothing when it opened or none was asked for.
std::optional<std::string> log_file_failure();

}  // namespace vistrel::log
