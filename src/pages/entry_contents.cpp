#include "pages/entry_contents.hpp"

#include <cstdint>

#include <brotli/decode.h>
#include <fmt/format.h>

namespace vistrel::pages {

Result<std::string> decompress_entry(const PageEntry& entry) {
    std::string plain(entry.plain_size, '\0');
    std::size_t size = plain.size();
    const auto result = BrotliDecoderDecompress(entry.stored.size(), entry.stored.data(), &size,
                                                reinterpret_cast<std::uint8_t*>(plain.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != plain.size())
        return fail(fmt::format("corrupt page entry: {}", entry.path));
    return plain;
}

}  // namespace vistrel::pages
