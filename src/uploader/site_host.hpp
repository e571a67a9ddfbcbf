#pragma once
// The name the settings page gives the product's site: the host of the deployment's base address.
#include <string>
#include <string_view>

namespace vistrel::uploader {

// The host name of an absolute URL ("https://vistrel.example:8443/x" gives "vistrel.example"),
// empty when the text is no such URL.
std::string site_host_name(std::string_view base_url);

// The host of the deployment's base address, read from deployment.json now; empty without a
// usable deployment.
std::string deployment_site_name();

}  // namespace vistrel::uploader
