#pragma once
// The HTTPS client of the sharing service's requests. Every call makes a new client and
// connection: HTTP/1.1, server certificates verified against the system's roots (or the
// bundle named by the standard SSL_CERT_FILE / SSL_CERT_DIR variables), proxies from the
// standard environment variables, "accept: */*", no user agent, redirects not followed.
// No limit on the total time, so a large upload on a slow link finishes; a dead peer, and an
// answer without end, are given up on (RequestLimits). Calls block; run them on the runtime's
// blocking pool.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace vistrel::uploader {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpResponse {
    long status = 0;
    // The whole body, or the client's text when the head arrived but the body could not be read.
    Result<std::string> body = std::string();
};

// One file in a multipart/form-data body; the content is sent without a copy.
struct FilePart {
    std::string_view name;
    std::string_view file_name;
    std::string_view content_type;
    std::span<const std::uint8_t> content;
};

// When a request gives up before its end.
struct RequestLimits {
    // Until the connection is made, TLS handshake included.
    std::chrono::milliseconds connect = std::chrono::seconds(30);
    // No byte sent or received for this long, at any point of the exchange.
    std::chrono::seconds stall = std::chrono::seconds(60);
    // Asked to stop: the program is ending.
    std::stop_token stop;
    // The longest body read: a broken or hostile service could send one without end. Far above
    // any answer of the sharing service; reading stops and the connection closes there.
    std::size_t body = std::size_t{8} << 20;
};

// A failure means the request was not sent or no response head arrived; the text is the client's.
Result<HttpResponse> http_get(std::string_view url, const std::vector<HttpHeader>& headers = {},
                              const RequestLimits& limits = {});
Result<HttpResponse> http_post_file(std::string_view url, const std::vector<HttpHeader>& headers,
                                    const FilePart& part, const RequestLimits& limits = {});

}  // namespace vistrel::uploader
