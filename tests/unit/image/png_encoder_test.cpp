/*
 * Checks encode_png in two ways: by decoding its output with libpng and comparing pixels, and by
 * splitting the file into chunks to check its structure directly. read_chunks parses the signature
 * and chunks and records whether each CRC matches. write_chunks reassembles the chunks with fresh
 * CRCs, so a test can damage chunk data while every CRC stays valid. inflate_idat joins the IDAT
 * payloads and inflates them with zlib, which gives the filtered rows for checking their filter
 * bytes. The parameterised sizes run from 1x1 to 4K, so the output is split over many strips and
 * IDAT chunks.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "image/png_encoder.hpp"
#include "libpng_codec.hpp"
#include "test_images.hpp"

using vistrel::image::encode_png;
using vistrel::image::RgbaImage;
using vistrel::image::rgba_image_from_raw;
using vistrel::testing::decode_with_libpng;
using vistrel::testing::make_image;
using vistrel::testing::Pattern;

namespace {

// One parsed chunk; crc_ok records whether the stored CRC matched the type and data bytes.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool crc_ok;
};

// PNG stores integers big-endian: the bytes 00 00 01 02 read as 258.
std::uint32_t read_u32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Splits a PNG file into its chunks, checking each CRC with zlib's own CRC-32.
std::vector<Chunk> read_chunks(const std::vector<std::uint8_t>& png) {
    // The fixed 8-byte PNG signature, which every file must start with.
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(png.size(), 8u);
    EXPECT_TRUE(std::equal(kSignature, kSignature + 8, png.begin()));
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    // Each chunk costs 12 bytes beyond its data: length, type and CRC. A truncated last chunk
    // stops the loop, which leaves `at` short of the size so that the check below reports it.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = read_u32(&png[at]);
        if (at + 12 + length > png.size()) break;
        const std::uint8_t* type = &png[at + 4];
        // The CRC covers the type and the data but not the length field.
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type, 4 + length));
        chunks.push_back({std::string(type, type + 4), {type + 4, type + 4 + length},
                          crc == read_u32(type + 4 + length)});
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
    return chunks;
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes chunks back as a PNG file with freshly computed CRCs.
std::vector<std::uint8_t> write_chunks(const std::vector<Chunk>& chunks) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& chunk : chunks) {
        append_u32(png, static_cast<std::uint32_t>(chunk.data.size()));
        const std::size_t type_at = png.size();
        png.insert(png.end(), chunk.type.begin(), chunk.type.end());
        png.insert(png.end(), chunk.data.begin(), chunk.data.end());
        // The CRC is computed from the type's position, so it covers the type and data just
        // appended.
        append_u32(png, static_cast<std::uint32_t>(crc32(0, &png[type_at], 4 + chunk.data.size())));
    }
    return png;
}

// Inflates the zlib stream of the IDAT chunks; zlib checks its header and Adler-32.
std::vector<std::uint8_t> inflate_idat(const std::vector<Chunk>& chunks, std::size_t expected_size, int& status) {
    std::vector<std::uint8_t> stream;
    for (const auto& chunk : chunks) {
        if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    }
    // The one spare byte lets a stream that inflates to more than expected show up as a size
    // mismatch instead of just filling the buffer.
    std::vector<std::uint8_t> out(expected_size + 1);
    z_stream z{};
    inflateInit(&z);
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A single Z_FINISH call returns Z_STREAM_END only when the whole stream fits in the output
    // and its Adler-32 matches.
    status = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the zlib stream";
    inflateEnd(&z);
    return out;
}

std::vector<std::uint8_t> encode_or_fail(const RgbaImage& image) {
    auto png = encode_png(image);
    EXPECT_TRUE(png) << png.error();
    // On failure an empty file comes back, so the test carries on with the failure already
    // recorded.
    return png ? std::move(png).value() : std::vector<std::uint8_t>{};
}

struct RoundTripCase {
    std::uint32_t width;
    std::uint32_t height;
    Pattern pattern;
};

// Builds names such as "17x5Text" from the size and the pattern.
std::string case_name(const ::testing::TestParamInfo<RoundTripCase>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           vistrel::testing::pattern_name(info.param.pattern);
}

class EncodedPng : public ::testing::TestWithParam<RoundTripCase> {};

}  // namespace

TEST_P(EncodedPng, DecodesToExactlyTheInputPixelsWithAnotherLibrary) {
    const auto& c = GetParam();
    const RgbaImage image = make_image(c.width, c.height, c.pattern);
    const auto png = encode_or_fail(image);

    const auto decoded = decode_with_libpng(png);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    // libpng decodes to 4 bytes a pixel, the same layout as the image's pixels, so the bytes
    // compare directly.
    ASSERT_EQ(decoded.rgba.size(), image.pixels().size());
    EXPECT_TRUE(std::equal(decoded.rgba.begin(), decoded.rgba.end(), image.pixels().begin()));
}

TEST_P(EncodedPng, HoldsOnlyIhdrIdatIendWithValidChecksums) {
    const auto& c = GetParam();
    const auto png = encode_or_fail(make_image(c.width, c.height, c.pattern));
    const auto chunks = read_chunks(png);
    // The smallest valid file has IHDR, one IDAT and IEND.
    ASSERT_GE(chunks.size(), 3u);

    EXPECT_EQ(chunks.front().type, "IHDR");
    // IHDR holds 13 bytes: the width and height as big-endian 32-bit values, then five one-byte
    // fields.
    const std::vector<std::uint8_t> expected_header = {
        std::uint8_t(c.width >> 24),  std::uint8_t(c.width >> 16),  std::uint8_t(c.width >> 8),  std::uint8_t(c.width),
        std::uint8_t(c.height >> 24), std::uint8_t(c.height >> 16), std::uint8_t(c.height >> 8), std::uint8_t(c.height),
        8,  // bit depth
        6,  // truecolour with alpha
        0,  // deflate
        0,  // adaptive filtering
        0,  // no interlace
    };
    EXPECT_EQ(chunks.front().data, expected_header);
    // Every chunk between the first and the last must be IDAT, so no ancillary chunk is allowed.
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    for (const auto& chunk : chunks) EXPECT_TRUE(chunk.crc_ok) << chunk.type << " CRC";

    // Each filtered row is one filter-type byte plus 4 bytes a pixel: width 17 gives 69 bytes.
    const std::size_t row_size = std::size_t{c.width} * 4 + 1;
    int status = Z_OK;
    const auto filtered = inflate_idat(chunks, row_size * c.height, status);
    EXPECT_EQ(status, Z_STREAM_END) << "zlib stream incomplete or Adler-32 wrong";
    ASSERT_EQ(filtered.size(), row_size * c.height);
    // Filter types 0 to 4 are None, Sub, Up, Average and Paeth; anything higher is invalid.
    for (std::size_t row = 0; row < c.height; ++row) EXPECT_LE(filtered[row * row_size], 4) << "filter of row " << row;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EncodedPng,
    ::testing::Values(
        RoundTripCase{1, 1, Pattern::Noise}, RoundTripCase{1, 1, Pattern::Flat},
        RoundTripCase{7, 1, Pattern::Gradient},     // one row
        RoundTripCase{1, 9, Pattern::Noise},        // one column
        RoundTripCase{17, 5, Pattern::Text},        // odd width
        RoundTripCase{333, 211, Pattern::Gradient}, RoundTripCase{333, 211, Pattern::Noise},
        RoundTripCase{3, 5000, Pattern::Gradient},  // tall and thin
        RoundTripCase{64, 20001, Pattern::Text},    // tall, many strips, rows not a multiple of them
        RoundTripCase{1001, 1003, Pattern::Flat},   // several strips that compress to almost nothing
        RoundTripCase{3840, 2160, Pattern::Noise},  // a 4K screen that barely compresses: many IDAT chunks
        RoundTripCase{3840, 2161, Pattern::Text}),
    case_name);

TEST(EncodePng, TheDecoderUsedAboveRejectsAWrongAdler32) {
    // The second-to-last chunk is the last IDAT, the one just before IEND.
    auto chunks = read_chunks(encode_or_fail(make_image(40, 30, Pattern::Gradient)));
    // The stream's last byte is the low byte of its Adler-32; the chunk keeps a valid CRC.
    chunks[chunks.size() - 2].data.back() ^= 0x01;
    // write_chunks re-seals the CRC, so only the Adler-32 is wrong; a non-empty error shows that
    // the round-trip test's decoder checks it.
    EXPECT_NE(decode_with_libpng(write_chunks(chunks)).error, "");
}

TEST(EncodePng, RefusesAnImageWithoutPixels) {
    for (auto [width, height] : {std::pair{0u, 5u}, std::pair{5u, 0u}, std::pair{0u, 0u}}) {
        // A zero-sized image is built from an empty buffer and must be accepted, so that the
        // refusal comes from the encoder itself.
        auto image = rgba_image_from_raw(width, height, {});
        ASSERT_TRUE(image);
        const auto png = encode_png(*image);
        ASSERT_FALSE(png);
        // The test looks for this phrase from the encoder's error text.
        EXPECT_NE(png.error().find("ao menos 1"), std::string::npos) << png.error();
    }
}

TEST(EncodePng, ConcurrentCallsGiveTheSameFileAsOneAtATime) {
    const RgbaImage image = make_image(1200, 900, Pattern::Text);
    const auto expected = encode_or_fail(image);
    std::vector<std::vector<std::uint8_t>> results(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, while all four read the same image.
    for (auto& result : results) threads.emplace_back([&] { result = encode_or_fail(image); });
    for (auto& thread : threads) thread.join();
    // The files must be byte-identical, not just decode to the same pixels.
    for (const auto& result : results) EXPECT_EQ(result, expected);
}
