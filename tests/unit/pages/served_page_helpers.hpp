/*
 * Stateless helpers that work only on a shell::PageResponse or on plain text. They let tests
 * compare what a page served against values worked out here on their own: policy sources split by
 * hand, nonces found by regex, fixture files read from the FIXTURE_WEB folder, and SHA-256 sources
 * computed with OpenSSL's EVP calls.
 */
#pragma once
// Reading served responses back: headers, policy directives, nonces, and independent hashes.
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "pages/serve_page.hpp"

namespace vistrel::testing {

inline std::string body_text(const shell::PageResponse& response) {
    return {response.body.begin(), response.body.end()};
}

// Returns the first header whose name matches exactly, case included; any later header with the
// same name is never seen.
inline std::optional<std::string> header_of(const shell::PageResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers)
        if (key == name) return value;
    return std::nullopt;
}

// Directive name → its sources.
inline std::map<std::string, std::vector<std::string>> policy_directives(const std::string& policy) {
    // Splits only on "; ", so a policy joined with a bare ";" stays one directive. The first word
    // of each part is the name and the rest are its sources: "script-src 'self' 'sha256-x'" gives
    // {"script-src": {"'self'", "'sha256-x'"}}. A directive with no sources adds no key, and a
    // repeated name appends to the same list.
    std::map<std::string, std::vector<std::string>> out;
    std::size_t begin = 0;
    while (begin < policy.size()) {
        auto end = policy.find("; ", begin);
        if (end == std::string::npos) end = policy.size();
        std::istringstream words(policy.substr(begin, end - begin));
        std::string name, source;
        words >> name;
        while (words >> source) out[name].push_back(source);
        begin = end + 2;
    }
    return out;
}

// Values of the nonce attributes in the served text, in order.
inline std::vector<std::string> body_nonces(const shell::PageResponse& response) {
    // Matches double-quoted nonce attributes anywhere in the text; capture group 1 is the value.
    static const std::regex nonce(R"(nonce="([^"]*)\")");
    const auto body = body_text(response);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), nonce); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

inline std::string fixture_file(const std::string& relative) {
    // Reading in binary keeps CR LF line ends, so comparisons stay byte exact. A file that cannot
    // be opened yields an empty string.
    std::ifstream in(std::filesystem::path(FIXTURE_WEB) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// "'sha256-…'" of the exact text given, computed here rather than by the build tool.
inline std::string sha256_source_of(const std::string& text) {
    // SHA-256 gives 32 bytes, and base64 of 32 bytes is 44 characters. EVP_EncodeBlock also writes
    // a terminating NUL, hence the 45-byte buffer, and the string constructor relies on that NUL
    // to stop.
    std::array<unsigned char, 32> digest{};
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
    std::array<unsigned char, 45> base64{};
    EVP_EncodeBlock(base64.data(), digest.data(), 32);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data())) + "'";
}

}  // namespace vistrel::testing
