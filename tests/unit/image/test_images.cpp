/*
 * Builds deterministic RGBA pictures for the image tests. make_image fills width*height*4 bytes
 * according to the pattern and wraps them with rgba_image_from_raw. pattern_name supplies the
 * suffix used in test names. The random generator is seeded from the size alone, so the same size
 * and pattern always give the same pixels.
 */
#include "test_images.hpp"

#include <random>
#include <vector>

namespace vistrel::testing {

std::string pattern_name(Pattern pattern) {
    switch (pattern) {
        case Pattern::Noise: return "Noise";
        case Pattern::Gradient: return "Gradient";
        case Pattern::Flat: return "Flat";
        case Pattern::Text: return "Text";
    }
    // Reached only for a Pattern value outside the four named ones.
    return "Unknown";
}

image::RgbaImage make_image(std::uint32_t width, std::uint32_t height, Pattern pattern) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    // The seed depends only on the size: 17x5 gives 17*7919+5 = 134628, with unsigned wrap for
    // large sizes.
    std::mt19937 rng(width * 7919u + height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * 4;
            switch (pattern) {
                case Pattern::Noise:
                    for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(rng());
                    break;
                case Pattern::Gradient:
                    p[0] = static_cast<std::uint8_t>(x);
                    p[1] = static_cast<std::uint8_t>(y * 3);
                    p[2] = static_cast<std::uint8_t>((x + y) / 2);
                    p[3] = 255;
                    break;
                case Pattern::Flat:
                    p[0] = 30, p[1] = 144, p[2] = 255, p[3] = 200;
                    break;
                case Pattern::Text: {
                    // Rows 0 to 10 of every 16 may hold ink and rows 11 to 15 never do, like the
                    // gap between text lines. rng() is drawn for every pixel, so the ink placement
                    // varies slightly.
                    const bool ink = (y % 16) < 11 && (x * 5 + y * 3 + rng() % 3) % 11 < 3;
                    const std::uint8_t level = ink ? 20 : 243;
                    p[0] = p[1] = p[2] = level;
                    p[3] = 255;
                    break;
                }
            }
        }
    }
    // The buffer is sized to exactly the pixel count, which is what the unchecked dereference
    // relies on.
    return *image::rgba_image_from_raw(width, height, std::move(pixels));
}

}  // namespace vistrel::testing
