#include "uploader/site_host.hpp"

#include <memory>

#include <curl/curl.h>

#include "uploader/deployment.hpp"

namespace vistrel::uploader {
namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

}  // namespace

std::string site_host_name(std::string_view base_url) {
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(base_url).c_str(), 0) != CURLUE_OK) return {};
    char* host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return {};
    std::unique_ptr<char, CurlTextDeleter> owned(host);
    return owned ? std::string(owned.get()) : std::string();
}

std::string deployment_site_name() {
    auto deployment = load_deployment();
    return deployment ? site_host_name(deployment->base_url) : std::string();
}

}  // namespace vistrel::uploader
