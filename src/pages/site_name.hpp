#pragma once
// The settings page names the product's site by the host of the service's base address, which
// belongs to the deployment. The page carries a placeholder that is filled when it is served.
#include <functional>
#include <string>
#include <string_view>

#include "shell/types.hpp"

namespace vistrel::pages {

inline constexpr std::string_view kSiteNamePlaceholder = "__HOST_SITE_NAME__";

// Every placeholder in the page text replaced by `host`, escaped for HTML.
std::string fill_site_name(std::string_view page_text, std::string_view host);

using PageServer = std::function<shell::PageResponse(const std::string& path)>;

// The host to name, empty for none. Asked again for every page that names it, so a page shows
// the deployment as it is when the page loads.
using SiteName = std::function<std::string()>;

// The page protocol with the site name filled into every page that asks for it.
PageServer serving_site_name(PageServer serve, SiteName site_name);

}  // namespace vistrel::pages
