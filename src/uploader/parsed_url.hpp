#pragma once
// An absolute URL's parts as libcurl reads them, so every check of an address reads it alike.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vistrel::uploader {

struct ParsedUrl {
    std::string scheme;  // empty where the URL names none
    std::string host;    // IPv6 in brackets; empty where the URL names none
};

// Fails with libcurl's text when the text is no URL it can read.
Result<ParsedUrl> parse_url(std::string_view url);

}  // namespace vistrel::uploader
