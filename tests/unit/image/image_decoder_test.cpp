/*
 * Tests decode_image. It round-trips images made by encode_png and converts libpng-written
 * grayscale, gray-alpha, RGB, 16-bit, paletted and interlaced images to 8-bit RGBA. It checks the
 * error text for empty, foreign and damaged input, and refuses images beyond an ImageSizeLimit.
 * That refusal is judged from the header alone, before any pixel data is read. Small helpers build
 * the inputs: a valid PNG, cut or bit-flipped copies, and a hand-made header-only PNG.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "image/image_decoder.hpp"
#include "image/png_encoder.hpp"
#include "libpng_codec.hpp"
#include "test_images.hpp"

using vistrel::image::decode_image;
using vistrel::testing::encode_with_libpng;
using vistrel::testing::make_image;
using vistrel::testing::Pattern;
using vistrel::testing::PngLayout;
using Bytes = std::vector<std::uint8_t>;

TEST(DecodeImage, ReadsBackWhatTheEncoderWrote) {
    for (Pattern pattern : {Pattern::Noise, Pattern::Text}) {
        const auto image = make_image(123, 77, pattern);
        const auto png = vistrel::image::encode_png(image);
        ASSERT_TRUE(png) << png.error();
        const auto decoded = decode_image(*png);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width(), 123u);
        EXPECT_EQ(decoded->height(), 77u);
        // The decoded pixels must match the source image byte for byte; on failure the message
        // names the pattern.
        EXPECT_TRUE(std::ranges::equal(decoded->pixels(), image.pixels())) << vistrel::testing::pattern_name(pattern);
    }
}

namespace {

struct LayoutCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    PngLayout layout;
    Bytes samples;
    Bytes rgba;  // what 8-bit RGBA must hold
    // Stays empty except for paletted cases; palette_alpha holds one transparency value per
    // palette entry that has one.
    Bytes palette = {};
    Bytes palette_alpha = {};
};

class DecodeLayout : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(DecodeLayout, ConvertsTo8BitRgba) {
    const auto& c = GetParam();
    const auto png = encode_with_libpng(c.width, c.height, c.layout, c.samples, c.palette, c.palette_alpha);
    const auto decoded = decode_image(png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width(), c.width);
    EXPECT_EQ(decoded->height(), c.height);
    EXPECT_EQ(Bytes(decoded->pixels().begin(), decoded->pixels().end()), c.rgba);
}

// Gray1's byte 0b10100000 gives pixels 1, 0, 1 (white, black, white), and the remaining five bits
// are row padding. Grayscale expands to equal R, G and B, with alpha 255 unless the image has its
// own alpha. In the palette case, entry 0 (255,0,0) takes alpha 128 from the single transparency
// value, and entry 1 has none and gets 255. The interlaced case must come out in plain row order,
// equal to its samples.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DecodeLayout,
    ::testing::Values(
        LayoutCase{"Gray8", 2, 1, {PNG_COLOR_TYPE_GRAY, 8}, {0, 200}, {0, 0, 0, 255, 200, 200, 200, 255}},
        LayoutCase{"Gray1", 3, 1, {PNG_COLOR_TYPE_GRAY, 1}, {0b10100000}, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        LayoutCase{"GrayAlpha8", 1, 1, {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {10, 20}, {10, 10, 10, 20}},
        LayoutCase{"Rgb8", 1, 2, {PNG_COLOR_TYPE_RGB, 8}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        // 16-bit samples chosen so that every sound reduction to 8 bits agrees.
        LayoutCase{"Rgb16", 1, 1, {PNG_COLOR_TYPE_RGB, 16}, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}, {0x12, 0xAB, 0xFF, 255}},
        LayoutCase{"PaletteWithTransparency", 2, 1, {PNG_COLOR_TYPE_PALETTE, 8}, {0, 1},
                   {255, 0, 0, 128, 0, 0, 255, 255}, {255, 0, 0, 0, 0, 255}, {128}},
        LayoutCase{"InterlacedRgba", 3, 3, {PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36},
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// An 8 × 8 RGB image with every sample 90, used as the base for the damaged inputs.
Bytes valid_png() {
    return encode_with_libpng(8, 8, {PNG_COLOR_TYPE_RGB, 8}, Bytes(8 * 8 * 3, 90));
}

// Keeps only the first keep bytes.
Bytes truncated(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

Bytes with_flipped_byte(Bytes bytes, std::size_t at) {
    // XOR with 0xFF inverts every bit of the chosen byte.
    bytes[at] ^= 0xFF;
    return bytes;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct BadInput {
    const char* name;
    Bytes bytes;
    std::string error;
};

class DecodeBadInput : public ::testing::TestWithParam<BadInput> {};

}  // namespace

// The expected text only needs to appear somewhere in the error, not match it whole.
TEST_P(DecodeBadInput, FailsWithAClearText) {
    const auto& c = GetParam();
    const auto decoded = decode_image(c.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find(c.error), std::string::npos) << decoded.error();
}

// Empty input and plain text have no recognised signature. The JPEG and GIF signatures are
// recognised but refused as unsupported. Input that starts as a valid PNG but is cut short or
// damaged fails during PNG decoding.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DecodeBadInput,
    ::testing::Values(
        BadInput{"Empty", {}, "Não foi possível determinar o formato da imagem"},
        BadInput{"PlainText", text("hello, world"), "Não foi possível determinar o formato da imagem"},
        BadInput{"Jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, "O formato de imagem JPEG não é suportado"},
        BadInput{"Gif", text("GIF89a\x01\x00\x01\x00"), "O formato de imagem GIF não é suportado"},
        BadInput{"SignatureOnly", truncated(valid_png(), 8), "Não foi possível decodificar a imagem PNG"},
        BadInput{"TruncatedInPixelData", truncated(valid_png(), valid_png().size() - 20),
                 "Não foi possível decodificar a imagem PNG"},
        // Byte 16 lies inside IHDR (the width), so its CRC no longer matches.
        BadInput{"CorruptHeader", with_flipped_byte(valid_png(), 16), "Não foi possível decodificar a imagem PNG"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A PNG file of a signature, an IHDR chunk (8-bit RGBA of this size) and IEND: 45 bytes that
// claim any size at all.
Bytes header_only_png(std::uint32_t width, std::uint32_t height) {
    // The eight-byte PNG signature.
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends a 32-bit value in big-endian order, as PNG requires.
    const auto put32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    // Writes length, type, data and CRC. The CRC covers the type and data only, which is why start
    // is taken after the length.
    const auto chunk = [&](const char* type, const Bytes& data) {
        put32(static_cast<std::uint32_t>(data.size()));
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        // zlib's crc32 with a starting value of 0 gives the standard CRC of those bytes.
        put32(static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
    };
    Bytes header;
    // Width and height go in big-endian, without checking them against any limit.
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(value >> shift));
    // Bit depth 8, RGBA colour type, then compression, filter and interlace methods 0.
    header.insert(header.end(), {8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0});
    chunk("IHDR", header);
    // There is no IDAT chunk, so this file can only be refused from its header; any attempt to
    // decode pixels would fail differently.
    chunk("IEND", {});
    return png;
}

// The size_t cast keeps width × height × 3 from overflowing 32 bits for large sides.
Bytes rgb_png(std::uint32_t width, std::uint32_t height) {
    return encode_with_libpng(width, height, {PNG_COLOR_TYPE_RGB, 8}, Bytes(std::size_t(width) * height * 3, 7));
}

struct SizeCase {
    const char* name;
    Bytes bytes;
    // Judging by the messages, the first field is the largest side and the second the largest
    // pixel total. {} gives 16384 and 268435456, which is 16384 × 16384.
    vistrel::image::ImageSizeLimit limit;
    std::string error;  // empty: decodes
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class DecodeSizeLimit : public ::testing::TestWithParam<SizeCase> {};

}  // namespace

TEST_P(DecodeSizeLimit, RefusesFromTheHeaderWhatIsLargerThanTheLimit) {
    const auto& c = GetParam();
    const auto decoded = decode_image(c.bytes, c.limit);
    if (c.error.empty()) {
        EXPECT_TRUE(decoded) << decoded.error();
    } else {
        ASSERT_FALSE(decoded);
        // The message must match exactly, with both dimensions and both limits.
        EXPECT_EQ(decoded.error(), c.error);
    }
}

// With a total of 100, 20 × 5 = 100 decodes but 20 × 6 = 120 is refused. A side of 16384 is
// allowed and 16385 is not. The wide strip totals 200,000,000, below 268435456, so only the side
// limit refuses it.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DecodeSizeLimit,
    ::testing::Values(
        SizeCase{"AtThePixelLimit", rgb_png(20, 5), {16384, 100}, ""},
        SizeCase{"OnePixelRowOver", rgb_png(20, 6), {16384, 100},
                 "A imagem é grande demais: 20 × 6 pixels (no máximo 16384 por lado e 100 no total)"},
        SizeCase{"SideAtTheLimit", rgb_png(16384, 1), {}, ""},
        SizeCase{"WidthOver", rgb_png(16385, 1), {},
                 "A imagem é grande demais: 16385 × 1 pixels (no máximo 16384 por lado e 268435456 no total)"},
        SizeCase{"HeightOver", rgb_png(1, 16385), {},
                 "A imagem é grande demais: 1 × 16385 pixels (no máximo 16384 por lado e 268435456 no total)"},
        // A few bytes claiming 16384 × 16384 RGBA (1 GiB of pixels) are refused before any allocation.
        SizeCase{"HeaderClaimsAGibibyte", header_only_png(16384, 16384), {16384, 8'294'400},
                 "A imagem é grande demais: 16384 × 16384 pixels (no máximo 16384 por lado e 8294400 no total)"},
        SizeCase{"HeaderClaimsAWideStrip", header_only_png(1'000'000, 200), {},
                 "A imagem é grande demais: 1000000 × 200 pixels (no máximo 16384 por lado e 268435456 no total)"}),
    [](const auto& info) { return std::string(info.param.name); });
