#pragma once
// The settings page names the product's site by the host of the service's base address, which
// belongs to the deployment. The page carries a placeholder that is filled when it is served.
#include <functional>
#include <string>
#include <string_view>

#include "shell/types.hpp"

namespace vistrel::commands {

inline constexpr std::string_view kSiteNamePlaceholder = "__HOST_SITE_NAME__";

// The host name of an absolute URL ("https://vistrel.example:8443/x" gives "vistrel.example"),
// empty when the text is no such URL.
std::string site_host_name(std::string_view base_url);

// The host of the deployment's base address; empty without a usable deployment.
std::string deployment_site_name();

// Every placeholder in the page text replaced by `host`, escaped for HTML.
std::string fill_site_name(std::string_view page_text, std::string_view host);

using PageServer = std::function<shell::PageResponse(const std::string& path)>;

// The page protocol with the deployment's site name filled into every page that asks for it.
PageServer serving_site_name(PageServer serve);

}  // namespace vistrel::commands
