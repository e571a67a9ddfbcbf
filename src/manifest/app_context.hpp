#pragma once
// The application manifest as the shell is built from it: identity, the page protocol
// (configured policy over the page table) and the window grant. Assembled once at start-up
// on a thread of its own; read-only afterwards.
#include "common/result.hpp"
#include "pages/page_table.hpp"
#include "pages/site_name.hpp"
#include "shell/app.hpp"

namespace vistrel::manifest {

// `pages` must outlive the application (the generated tables are static). Fails only when
// the version text is no semantic version or a window pattern does not compile.
//
// The shell asks `admits` only about pages it served from the page table: the grant is for
// local pages, and a backend refuses every shell operation of any other page itself.
//
// `site_name` names the product's site in the pages that carry its placeholder (the settings
// page); the manifest cannot know the deployment, so the caller gives it.
Result<shell::AppContext> build_app_context(const pages::PageTable& pages, pages::SiteName site_name);

}  // namespace vistrel::manifest
