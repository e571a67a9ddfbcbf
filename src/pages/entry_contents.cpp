/*
 * Unpacks a stored page entry with one-shot Brotli decoding into a buffer of the recorded plain
 * size.
 */
#include "pages/entry_contents.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

namespace vistrel::pages {

Result<shell::Bytes> decompress_entry(const PageEntry& entry) {
    shell::Bytes plain(entry.plain_size);
    std::size_t size = plain.size();
    const auto result = BrotliDecoderDecompress(entry.stored.size(), entry.stored.data(), &size, plain.data());
    // The entry is reported as corrupt, by its path, if the stream fails to decode, needs more
    // room than plain_size, or ends short of it.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != plain.size())
        return fail(fmt::format("entrada de página corrompida: {}", entry.path));
    return plain;
}

}  // namespace vistrel::pages
