#pragma once
// The application manifest: everything the shell is built from, assembled once at start-up on
// a thread of its own and read-only afterwards.
#include <span>
#include <string_view>

#include "common/result.hpp"
#include "manifest/semantic_version.hpp"
#include "manifest/window_grant.hpp"
#include "pages/content_security_policy.hpp"
#include "pages/page_table.hpp"

namespace vistrel::manifest {

struct Identity {
    std::string_view product_name;
    std::string_view version_text;
    SemanticVersion version;
    std::string_view identifier;
    std::string_view description;
    std::string_view authors;
    std::string_view package_name;
};

struct AppContext {
    Identity identity;
    pages::ContentSecurityPolicy policy;  // as configured; the page protocol adds per-page sources
    WindowGrant grant;
    const pages::PageTable* pages = nullptr;
    std::span<const unsigned char> default_window_icon;  // 16×16 RGBA, empty without an icon
};

// Fails only when the version text or a window pattern does not parse.
Result<AppContext> build_app_context(const pages::PageTable& pages);

}  // namespace vistrel::manifest
