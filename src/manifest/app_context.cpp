/*
 * Assembles the shell's AppContext once from the identity constants, the page table and the window
 * grant. Version and grant are checked first, so a bad version text or pattern fails before
 * anything else is built. Page requests and grant checks become closures the shell calls later,
 * the server applying one policy, computed here, to the page table.
 */
#include "manifest/app_context.hpp"

#include <utility>

#include "manifest/configured_policy.hpp"
#include "manifest/identity.hpp"
#include "manifest/semantic_version.hpp"
#include "manifest/window_grant.hpp"
#include "pages/serve_page.hpp"

namespace vistrel::manifest {

Result<shell::AppContext> build_app_context(const pages::PageTable& pages, pages::SiteName site_name) {
    if (auto version = parse_semantic_version(kVersion); !version) return fail(version.error());
    auto grant = WindowGrant::make();
    if (!grant) return fail(grant.error());

    shell::RgbaPixels icon;
    // An empty icon table leaves the icon default-constructed; otherwise the bytes are copied as a
    // square of kWindowIconSide.
    if (!pages.window_icon.empty())
        icon = {pages::kWindowIconSide, pages::kWindowIconSide,
                shell::Bytes(pages.window_icon.begin(), pages.window_icon.end())};
    return shell::AppContext{
        std::string(kProductName),
        std::string(kVersion),
        std::string(kIdentifier),
        pages::serving_site_name(
            [&pages, policy = configured_policy()](const std::string& path) {
                return pages::serve_page_request(pages, policy, path);
            },
            std::move(site_name)),
        [grant = std::move(*grant)](const std::string& operation, const std::string& window_label) {
            return grant.admits(operation, window_label, true);
        },
        std::move(icon),
    };
}

}  // namespace vistrel::manifest
