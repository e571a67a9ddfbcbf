/*
 * Checks check_pixel_layout and copy_to_rgba, which turn X image pixels into opaque RGBA bytes.
 * Each pixel layout is described by three colour masks and a byte-order flag. Every layout case
 * holds one pixel with red 0x11, green 0x22 and blue 0x33, stored in that layout's byte order.
 * Every accepted layout must therefore yield 11 22 33 FF, and masks that don't cover whole bytes
 * are refused.
 */
#include "shell/gtk/pixel_layout.hpp"

#include <gtest/gtest.h>

namespace vistrel::shell::gtk {
namespace {

struct LayoutCase {
    const char* name;
    PixelLayout layout;
    std::vector<std::uint8_t> pixel;  // one pixel as X delivers it, red 0x11, green 0x22, blue 0x33
};

TEST(PixelLayout, EveryCommonLayoutGivesOpaqueRgba) {
    const std::vector<LayoutCase> cases = {
        {"BGRX, least significant byte first", {0xFF0000, 0xFF00, 0xFF, true}, {0x33, 0x22, 0x11, 0x00}},
        {"BGRX with junk in the padding byte", {0xFF0000, 0xFF00, 0xFF, true}, {0x33, 0x22, 0x11, 0x7F}},
        {"XRGB, most significant byte first", {0xFF0000, 0xFF00, 0xFF, false}, {0x00, 0x11, 0x22, 0x33}},
        {"RGBX masks, least significant first", {0xFF, 0xFF00, 0xFF0000, true}, {0x11, 0x22, 0x33, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(check_pixel_layout(c.layout));
        std::uint8_t out[4] = {};
        // A row stride of 4 bytes and a 1 by 1 image.
        copy_to_rgba(c.pixel.data(), 4, 1, 1, c.layout, out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0xFF}));
    }
}

TEST(PixelLayout, RowPaddingOfTheSourceIsSkipped) {
    // Two rows of two pixels, each source row padded to 12 bytes.
    const std::vector<std::uint8_t> source = {
        1, 2, 3, 0, 4, 5, 6, 0, 0xEE, 0xEE, 0xEE, 0xEE,
        7, 8, 9, 0, 10, 11, 12, 0, 0xEE, 0xEE, 0xEE, 0xEE,
    };
    std::vector<std::uint8_t> out(16);
    // The stride is 12 while two pixels fill only 8 bytes, so the four 0xEE bytes ending each row
    // must be skipped. With the red mask 0xFF0000 and least significant byte first, source bytes
    // 1, 2, 3 are blue, green, red, giving 3, 2, 1, 255.
    copy_to_rgba(source.data(), 12, 2, 2, {0xFF0000, 0xFF00, 0xFF, true}, out.data());
    EXPECT_EQ(out, (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
}

TEST(PixelLayout, MasksThatAreNotWholeBytesAreRefused) {
    EXPECT_FALSE(check_pixel_layout({0xF800, 0x7E0, 0x1F, true}));  // 16-bit colour
    EXPECT_FALSE(check_pixel_layout({0x3FF00000, 0xFFC00, 0x3FF, true}));  // 30-bit colour
    // A zero mask gives a channel no bits and is refused as well.
    EXPECT_FALSE(check_pixel_layout({0, 0xFF00, 0xFF, true}));
}

}  // namespace
}  // namespace vistrel::shell::gtk
