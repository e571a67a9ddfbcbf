/*
 * Splits a URL through libcurl's URL API. The text is set as a whole URL, then the scheme and host
 * are read back, with an absent part becoming an empty string. Handles and the strings libcurl
 * returns are freed by the deleters on every path.
 */
#include "uploader/parsed_url.hpp"

#include <memory>

#include <curl/curl.h>

namespace vistrel::uploader {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct UrlPartDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// The part's text, or empty where the URL has no such part.
std::string part_of(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    // libcurl reports a missing part as an error code, which this function turns into an empty
    // string.
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return {};
    const std::unique_ptr<char, UrlPartDeleter> owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view url) {
    const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return fail(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
    // The copy gives libcurl a NUL-terminated string; any rejection returns libcurl's own message
    // for the code.
    if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0); rc != CURLUE_OK)
        return fail(curl_url_strerror(rc));
    return ParsedUrl{part_of(parsed.get(), CURLUPART_SCHEME), part_of(parsed.get(), CURLUPART_HOST)};
}

}  // namespace vistrel::uploader
