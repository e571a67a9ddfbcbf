/*
 * Derives the site name shown in settings from the host part of a URL, loading the deployment file
 * afresh for each call.
 */
#include "uploader/site_host.hpp"

#include <utility>

#include "uploader/deployment.hpp"
#include "uploader/parsed_url.hpp"

namespace vistrel::uploader {

std::string site_host_name(std::string_view base_url) {
    auto url = parse_url(base_url);
    // Any parse failure or missing deployment gives an empty string instead of an error.
    return url ? std::move(url->host) : std::string();
}

std::string deployment_site_name() {
    auto deployment = load_deployment();
    return deployment ? site_host_name(deployment->base_url) : std::string();
}

}  // namespace vistrel::uploader
