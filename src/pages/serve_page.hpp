#pragma once
// The page protocol: answers one request from the embedded page table. Pages get fresh style
// nonces and a content-security policy made of the configured one plus their script hashes and
// nonces; every other entry is sent as it is. Safe to call from any thread.
#include <string_view>

#include "pages/content_security_policy.hpp"
#include "pages/page_table.hpp"
#include "shell/types.hpp"

namespace vistrel::pages {

inline constexpr std::string_view kPolicyHeader = "Content-Security-Policy";

// `request_path` is the path of the request's address, without query or fragment.
shell::PageResponse serve_page_request(const PageTable& table, const ContentSecurityPolicy& configured,
                                std::string_view request_path);

}  // namespace vistrel::pages
