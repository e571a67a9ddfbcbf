#include "manifest/app_context.hpp"

#include "manifest/configured_policy.hpp"
#include "manifest/identity.hpp"

namespace vistrel::manifest {

Result<AppContext> build_app_context(const pages::PageTable& pages) {
    auto version = parse_semantic_version(kVersion);
    if (!version) return fail(version.error());
    auto grant = WindowGrant::make();
    if (!grant) return fail(grant.error());
    return AppContext{
        Identity{kProductName, kVersion, std::move(*version), kIdentifier, kDescription, kAuthors, kPackageName},
        configured_policy(),
        std::move(*grant),
        &pages,
        pages.window_icon,
    };
}

}  // namespace vistrel::manifest
