#pragma once
// MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD], numbers without leading zeros.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vistrel::manifest {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // empty when absent
    std::string build;        // empty when absent

    bool operator==(const SemanticVersion&) const = default;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace vistrel::manifest
