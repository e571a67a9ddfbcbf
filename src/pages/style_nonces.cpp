#include "pages/style_nonces.hpp"

#include <cstring>

#include <openssl/rand.h>

#include "pages/page_table.hpp"

namespace vistrel::pages {

Result<std::uint64_t> random_nonce() {
    unsigned char bytes[sizeof(std::uint64_t)];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return fail("no random source for the style nonce");
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

Result<std::vector<std::string>> fill_style_nonces(std::string& page) {
    std::vector<std::string> nonces;
    for (auto at = page.find(kStyleNoncePlaceholder); at != std::string::npos;
         at = page.find(kStyleNoncePlaceholder, at + nonces.back().size())) {
        auto nonce = random_nonce();
        if (!nonce) return fail(nonce.error());
        nonces.push_back(std::to_string(*nonce));
        page.replace(at, kStyleNoncePlaceholder.size(), nonces.back());
    }
    return nonces;
}

}  // namespace vistrel::pages
