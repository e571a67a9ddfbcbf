/*
 * Edits and prints a content-security policy that is kept as an ordered list of directives.
 */
#include "pages/content_security_policy.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vistrel::pages {

void add_sources(ContentSecurityPolicy& policy, std::string_view directive, const std::vector<std::string>& sources) {
    if (sources.empty()) return;
    // Finds the directive by exact name. A missing one is appended at the end, so existing
    // directives keep their order.
    auto it = std::ranges::find(policy, directive, &CspDirective::name);
    if (it == policy.end()) it = policy.insert(policy.end(), CspDirective{std::string(directive), {}});
    if (std::ranges::find(it->sources, "'self'") == it->sources.end()) it->sources.insert(it->sources.begin(), "'self'");
    // Sources are appended as given, with no removal of ones already present.
    it->sources.insert(it->sources.end(), sources.begin(), sources.end());
}

std::string format_policy(const ContentSecurityPolicy& policy) {
    std::vector<std::string> directives;
    for (const auto& directive : policy)
        directives.push_back(directive.sources.empty()
                                 ? directive.name
                                 : fmt::format("{} {}", directive.name, fmt::join(directive.sources, " ")));
    // Example: script-src with 'self' and 'sha256-x', followed by an empty object-src, prints as
    // "script-src 'self' 'sha256-x'; object-src".
    return fmt::format("{}", fmt::join(directives, "; "));
}

}  // namespace vistrel::pages
