#pragma once
// For operations whose outcome changes nothing that follows (a tooltip, a close request, a
// notification): their failure still leaves a record instead of vanishing.
#include <string_view>

#include <fmt/format.h>

#include "common/result.hpp"
#include "log/log.hpp"

namespace vistrel::shell {

// Logs a failed `outcome` at Error as "{what}: {reason}".
template <typename T>
void log_if_failed(const Result<T>& outcome, std::string_view target, std::string_view what) {
    if (!outcome) log::error(target, fmt::format("{}: {}", what, outcome.error()));
}

}  // namespace vistrel::shell
