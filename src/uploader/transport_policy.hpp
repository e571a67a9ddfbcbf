#pragma once
// Which addresses the client may talk to: HTTPS anywhere, plain HTTP only to this machine
// (local development and tests), so the access key never travels unencrypted.
#include <string_view>

#include "common/result.hpp"

namespace vistrel::uploader {

// Host of a parsed URL (IPv6 in brackets) that names the loopback interface.
bool is_loopback_host(std::string_view host);

enum class Transport {
    encrypted,        // https
    plain_loopback,   // http to this machine: never through a proxy either
};

// Checks a URL's scheme and host; the failure text is the client's wording.
Result<Transport> check_transport(std::string_view url);

}  // namespace vistrel::uploader
