#pragma once
// The sharing service's answer to a version query.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "json/record.hpp"

namespace vistrel::updater {

struct VersionInfo {
    std::string version;                      // the latest version, as the service wrote it
    std::optional<std::string> download_url;  // the page offering it; none when absent or null
};

inline constexpr std::array kVersionInfoFields{
    json::Field<VersionInfo>{"version", &VersionInfo::version},
    json::Field<VersionInfo>{"download_url", &VersionInfo::download_url},
};

// Strict reading: unknown members skipped, a missing version, a repeated member or a value of
// another type fails; an array of exactly two elements is read in the order above.
Result<VersionInfo> read_version_info(std::string_view body);

}  // namespace vistrel::updater
