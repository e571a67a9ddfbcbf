#include "uploader/transport_policy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include <curl/curl.h>

namespace vistrel::uploader {
namespace {

struct UrlPartDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using UrlPart = std::unique_ptr<char, UrlPartDeleter>;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

}  // namespace

bool is_loopback_host(std::string_view host) {
    const std::string text(host);
    if (strcasecmp(text.c_str(), "localhost") == 0) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        in6_addr v6{};
        const std::string inner = text.substr(1, text.size() - 2);
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    }
    return false;
}

Result<Transport> check_transport(std::string_view url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0); rc != CURLUE_OK)
        return fail(curl_url_strerror(rc));
    char* scheme_text = nullptr;
    char* host_text = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme_text, 0);
    UrlPart scheme(scheme_text);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host_text, 0);
    UrlPart host(host_text);
    const std::string_view scheme_view = scheme ? scheme.get() : "";
    if (scheme_view == "https") return Transport::encrypted;
    if (scheme_view != "http") return fail(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
    if (host && is_loopback_host(host.get())) return Transport::plain_loopback;
    return fail("Plain HTTP is only allowed to a loopback address");
}

}  // namespace vistrel::uploader
