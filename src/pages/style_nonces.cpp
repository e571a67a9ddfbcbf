#include "pages/style_nonces.hpp"

#include <cstring>
#include <string_view>

#include <openssl/rand.h>

#include "pages/page_table.hpp"

namespace vistrel::pages {

Result<std::uint64_t> random_nonce() {
    unsigned char bytes[sizeof(std::uint64_t)];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return fail("sem fonte aleatória para o nonce de estilo");
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

Result<std::vector<std::string>> fill_style_nonces(shell::Bytes& page) {
    const auto find_from = [&page](std::size_t from) {
        return std::string_view(reinterpret_cast<const char*>(page.data()), page.size())
            .find(kStyleNoncePlaceholder, from);
    };
    std::vector<std::string> nonces;
    for (auto at = find_from(0); at != std::string_view::npos; at = find_from(at + nonces.back().size())) {
        auto nonce = random_nonce();
        if (!nonce) return fail(nonce.error());
        nonces.push_back(std::to_string(*nonce));
        const auto where = page.begin() + static_cast<std::ptrdiff_t>(at);
        page.insert(page.erase(where, where + static_cast<std::ptrdiff_t>(kStyleNoncePlaceholder.size())),
                    nonces.back().begin(), nonces.back().end());
    }
    return nonces;
}

}  // namespace vistrel::pages
