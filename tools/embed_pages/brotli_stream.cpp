/*
 * Produces Brotli streams in two ways: the library encoder at maximum quality with the 22-bit
 * window, or a hand-built stream of uncompressed meta-blocks written bit by bit through
 * `BitWriter`. `stream_holds` decodes either kind and compares the result with the original bytes,
 * so callers can verify a stream before using it.
 */
#include "brotli_stream.hpp"

#include <algorithm>
#include <cstdint>

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace vistrel::embed {
namespace {

// Bits go in least significant first, as the format packs them.
class BitWriter {
public:
    // `used_` counts bits already filled in the last byte; at 0 a new zero byte is appended before
    // the next bit is ORed in.
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (used_ == 0) out_.push_back(0);
            out_.back() |= static_cast<unsigned char>(((value >> i) & 1U) << used_);
            used_ = (used_ + 1) % 8;
        }
    }
    // Later bits start on a fresh byte; the padding stays zero.
    void align() { used_ = 0; }
    // Uncompressed meta-block data must start on a byte boundary, hence the align before copying.
    void bytes(std::span<const unsigned char> data) {
        align();
        out_.insert(out_.end(), data.begin(), data.end());
    }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
    int used_ = 0;
};

// 2^24 bytes, the largest length the widest six-nibble field holds, since it stores length − 1 in
// 24 bits.
constexpr std::size_t kMaxMetaBlock = std::size_t{1} << 24;

// Picks 4, 5 or 6 nibbles for length − 1. For example, 65536 gives 65535 < 2^16 and so 4, while
// 65537 needs 5. The caller only passes lengths of at least 1.
int length_nibbles(std::size_t length) {
    const auto value = length - 1;
    return value < (1U << 16) ? 4 : value < (1U << 20) ? 5 : 6;
}

}  // namespace

Result<Bytes> compress_stream(std::span<const unsigned char> plain) {
    // The output buffer is sized to the encoder's worst case plus 16 bytes of slack; `size` goes
    // in as capacity and comes back as the bytes written.
    Bytes out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, kWindowBits, BROTLI_MODE_GENERIC, plain.size(), plain.data(),
                               &size, out.data()))
        return fail("Brotli encoder failed");
    out.resize(size);
    return out;
}

Bytes stored_stream(std::span<const unsigned char> plain) {
    BitWriter writer;
    writer.bits(1, 1);  // window size: 17 + the next three bits
    // With a 22-bit window this writes 5.
    writer.bits(kWindowBits - 17, 3);
    // Empty input writes no data blocks, leaving only the header and the final empty meta-block.
    for (std::size_t offset = 0; offset < plain.size(); offset += kMaxMetaBlock) {
        const auto length = std::min(kMaxMetaBlock, plain.size() - offset);
        const int nibbles = length_nibbles(length);
        writer.bits(0, 1);  // not last
        // The nibble count is coded as count − 4 in two bits.
        writer.bits(static_cast<std::uint32_t>(nibbles - 4), 2);
        writer.bits(static_cast<std::uint32_t>(length - 1), nibbles * 4);
        writer.bits(1, 1);  // uncompressed
        writer.bytes(plain.subspan(offset, length));
    }
    writer.bits(1, 1);  // last
    writer.bits(1, 1);  // and empty
    return writer.take();
}

bool stream_holds(std::span<const unsigned char> stream, std::span<const unsigned char> plain) {
    Bytes decoded(plain.size() + 1);  // one spare byte shows a stream that holds more
    std::size_t size = decoded.size();
    // A stream that decodes to more than the buffer holds does not report success, so it is
    // rejected here.
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, decoded.data()) != BROTLI_DECODER_RESULT_SUCCESS)
        return false;
    // The size check rejects a stream that decodes to fewer bytes.
    return size == plain.size() && std::equal(plain.begin(), plain.end(), decoded.begin());
}

}  // namespace vistrel::embed
