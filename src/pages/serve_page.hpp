#pragma once
// The page protocol: answers one request from the embedded page table. Pages get fresh style
// nonces and a content-security policy made of the configured one plus their script hashes and
// nonces; every other entry is sent as it is. Safe to call from any thread.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/content_security_policy.hpp"
#include "pages/page_table.hpp"

namespace vistrel::pages {

inline constexpr std::string_view kPolicyHeader = "Content-Security-Policy";

struct PageResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;  // besides the content type
    std::string body;                                          // bytes
};

// `request_path` is the path of the request's address, without query or fragment.
PageResponse serve_page_request(const PageTable& table, const ContentSecurityPolicy& configured,
                                std::string_view request_path);

}  // namespace vistrel::pages
