#include "uploader/transport_policy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <strings.h>

#include <curl/curl.h>

#include "uploader/parsed_url.hpp"

namespace vistrel::uploader {

bool is_loopback_host(std::string_view host) {
    const std::string text(host);
    // Case-insensitive, so "LocalHost" matches; names such as "a.localhost" do not.
    if (strcasecmp(text.c_str(), "localhost") == 0) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        in6_addr v6{};
        const std::string inner = text.substr(1, text.size() - 2);
        // Only the exact ::1 address passes; other IPv6 forms, such as IPv4-mapped loopback, do
        // not.
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    }
    return false;
}

Result<Transport> check_transport(std::string_view url) {
    auto parsed = parse_url(url);
    if (!parsed) return fail(parsed.error());
    if (parsed->scheme == "https") return Transport::encrypted;
    // Schemes other than http and https fail with libcurl's unsupported-protocol text.
    if (parsed->scheme != "http") return fail(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
    if (is_loopback_host(parsed->host)) return Transport::plain_loopback;
    return fail("HTTP sem TLS só é permitido para um endereço de loopback");
}

}  // namespace vistrel::uploader
