#pragma once
// A content-security policy as an ordered list of directives, and its header form.
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::pages {

struct CspDirective {
    std::string name;                  // "script-src"
    std::vector<std::string> sources;  // "'self'", "data:", "'sha256-…'"

    bool operator==(const CspDirective&) const = default;
};

using ContentSecurityPolicy = std::vector<CspDirective>;

// Adds sources to a directive, creating it with "'self'" first when missing and putting "'self'"
// in front when it lacks it; does nothing when there is no source to add.
void add_sources(ContentSecurityPolicy& policy, std::string_view directive, const std::vector<std::string>& sources);

// "name source source; name source …"
std::string format_policy(const ContentSecurityPolicy& policy);

}  // namespace vistrel::pages
