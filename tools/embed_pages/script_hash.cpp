/*
 * Builds content-security-policy hash sources for script text. Line ends are first normalised to
 * LF, the result is hashed with SHA-256 through OpenSSL's EVP interface, and the digest is Base64
 * encoded into a quoted source expression.
 */
#include "script_hash.hpp"

#include <array>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace vistrel::embed {

std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        // Skipping the LF that follows a CR makes CR LF yield one LF, not two. A CR at the very
        // end still becomes LF.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

Result<std::string> script_hash_source(std::string_view script) {
    const auto text = normalize_line_ends(script);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &digest_size, EVP_sha256(), nullptr) != 1)
        return fail("SHA-256 unavailable");
    // Four characters per three digest bytes rounded up, plus the NUL that EVP_EncodeBlock writes.
    // Its returned length excludes that NUL.
    std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> base64{};
    const int length = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest_size));
    return fmt::format("'sha256-{}'", std::string_view(reinterpret_cast<const char*>(base64.data()), length));
}

}  // namespace vistrel::embed
