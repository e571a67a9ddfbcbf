/*
 * Chooses the update's download address and tests whether a link is a web page address, both by
 * plain string work without URL parsing.
 */
#include "updater/download_link.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace vistrel::updater {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // The cast to unsigned char keeps tolower's argument in range for bytes above 127.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

std::string download_link(const VersionInfo& info, std::string_view base_url) {
    // A present download_url wins even when empty; with none and base_url "B" the link is
    // "B/download".
    if (info.download_url) return *info.download_url;
    return fmt::format("{}/download", base_url);
}

bool is_web_link(std::string_view link) {
    return starts_with_ignoring_case(link, "https://") || starts_with_ignoring_case(link, "http://");
}

}  // namespace vistrel::updater
