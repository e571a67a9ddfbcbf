// The build-time embedding gives exactly the pixels that libpng decodes from the same file.
#include <png.h>

#include <gtest/gtest.h>

#include "icon_16.hpp"
#include "tray_icon.hpp"

namespace vistrel::shell {
namespace {

RgbaPixels decode(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&png, path.c_str())) << path;
    png.format = PNG_FORMAT_RGBA;
    RgbaPixels out{png.width, png.height, Bytes(PNG_IMAGE_SIZE(png))};
    EXPECT_TRUE(png_image_finish_read(&png, nullptr, out.bytes.data(), 0, nullptr)) << path;
    return out;
}

struct Embedded {
    const EmbeddedRgba& image;
    const char* png;
    std::uint32_t side;
};

TEST(EmbedRgba, MatchesTheDecodedPng) {
    for (const auto& c : {Embedded{testing_icons::icon_16, "icons/16x16.png", 16},
                          Embedded{testing_icons::tray_icon, "icons/tray-32x32.png", 32}}) {
        const RgbaPixels embedded = to_rgba_pixels(c.image);
        const RgbaPixels decoded = decode(std::string(VISTREL_SOURCE_DIR "/") + c.png);
        EXPECT_EQ(embedded.width, c.side) << c.png;
        EXPECT_EQ(embedded.height, c.side) << c.png;
        EXPECT_EQ(embedded.bytes.size(), std::size_t{c.side} * c.side * 4) << c.png;
        EXPECT_EQ(embedded.bytes, decoded.bytes) << c.png;
    }
}

}  // namespace
}  // namespace vistrel::shell
