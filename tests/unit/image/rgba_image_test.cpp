/*
 * Checks rgba_image_from_raw's buffer handling. It keeps the moved-in buffer's storage rather than
 * copying it, and refuses a buffer shorter than width*height*4 while leaving that buffer intact. A
 * longer buffer shows only the pixel bytes, and a size whose byte count overflows is refused.
 */
#include <gtest/gtest.h>

#include <limits>

#include "image/rgba_image.hpp"

using vistrel::image::rgba_image_from_raw;

TEST(RgbaImageFromRaw, WrapsTheBufferItselfWithoutCopying) {
    std::vector<std::uint8_t> buffer(3 * 2 * 4, 7);
    const std::uint8_t* storage = buffer.data();
    auto image = rgba_image_from_raw(3, 2, std::move(buffer));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 3u);
    EXPECT_EQ(image->height(), 2u);
    // Equal data pointers show that the image owns the very storage passed in, and take_pixels
    // hands that same storage back.
    EXPECT_EQ(image->pixels().data(), storage);
    EXPECT_EQ(image->pixels().size(), 24u);
    EXPECT_EQ(std::move(*image).take_pixels().data(), storage);
}

TEST(RgbaImageFromRaw, RefusesABufferShorterThanThePixelsAndLeavesItAlone) {
    std::vector<std::uint8_t> buffer(3 * 2 * 4 - 1, 7);
    EXPECT_FALSE(rgba_image_from_raw(3, 2, std::move(buffer)));
    // The moved-from vector still holds its 23 bytes, so the refusal happens before the buffer is
    // taken.
    EXPECT_EQ(buffer.size(), 23u);
}

TEST(RgbaImageFromRaw, ALongerBufferShowsOnlyThePixels) {
    auto image = rgba_image_from_raw(2, 2, std::vector<std::uint8_t>(100, 1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels().size(), 16u);
    // take_pixels also returns 16 bytes, so the extra 84 bytes are not handed back.
    EXPECT_EQ(std::move(*image).take_pixels().size(), 16u);
}

TEST(RgbaImageFromRaw, RefusesASizeWhoseByteCountOverflows) {
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    // (2^32−1)² × 4 is about 2^66 bytes, which is past the range of a 64-bit size.
    EXPECT_FALSE(rgba_image_from_raw(kMax, kMax, std::vector<std::uint8_t>(16)));
}
