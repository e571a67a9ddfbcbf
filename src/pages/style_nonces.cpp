/*
 * Generates random nonces for each response and writes them into a page in place of each style
 * placeholder.
 */
#include "pages/style_nonces.hpp"

#include <cerrno>
#include <string_view>

#include <sys/random.h>

#include "pages/page_table.hpp"

namespace vistrel::pages {

Result<std::uint64_t> random_nonce() {
    // The kernel's generator: a short request is answered whole once it is seeded, and a signal
    // that comes first only asks for another try.
    std::uint64_t value = 0;
    ssize_t got = -1;
    do {
        got = getrandom(&value, sizeof value, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof value)) return fail("sem fonte aleatória para o nonce de estilo");
    return value;
}

Result<std::vector<std::string>> fill_style_nonces(shell::Bytes& page) {
    const auto find_from = [&page](std::size_t from) {
        return std::string_view(reinterpret_cast<const char*>(page.data()), page.size())
            .find(kStyleNoncePlaceholder, from);
    };
    std::vector<std::string> nonces;
    // Each search starts right after the digits just inserted, so placeholders are visited once
    // each, in page order. A page with none yields an empty list.
    for (auto at = find_from(0); at != std::string_view::npos; at = find_from(at + nonces.back().size())) {
        auto nonce = random_nonce();
        if (!nonce) return fail(nonce.error());
        nonces.push_back(std::to_string(*nonce));
        const auto where = page.begin() + static_cast<std::ptrdiff_t>(at);
        // erase returns the position where the placeholder began, and the decimal text, up to 20
        // digits, is inserted there, shifting the later bytes.
        page.insert(page.erase(where, where + static_cast<std::ptrdiff_t>(kStyleNoncePlaceholder.size())),
                    nonces.back().begin(), nonces.back().end());
    }
    return nonces;
}

}  // namespace vistrel::pages
