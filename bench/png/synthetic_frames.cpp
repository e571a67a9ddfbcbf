/*
 * Draws repeatable test frames on an RGBA canvas: one of flat desktop areas, window chrome and
 * rows of anti-aliased glyph-like shapes, and one of smooth trigonometric gradients with Gaussian
 * noise. Canvas owns the pixel buffer, clips fills and blends at its edges, and hands the buffer
 * over as an image at the end. Each frame seeds its own Mersenne Twister, so the pixels depend on
 * the exact order of the random draws; reordering any drawing step changes the frame the
 * benchmarks compare on.
 */
#include "synthetic_frames.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace vistrel::bench {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

class Canvas {
public:
    // Every byte starts at 255, so pixels begin opaque white; nothing later writes alpha, so every
    // frame stays fully opaque.
    Canvas(std::uint32_t width, std::uint32_t height) : width_(width), height_(height), pixels_(std::size_t{width} * height * 4, 255) {}

    void fill(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, Rgb colour) {
        // Clips to the canvas, so a rectangle running past the right or bottom edge is cut off
        // rather than written out of bounds.
        for (std::uint32_t row = y; row < std::min(height_, y + h); ++row) {
            for (std::uint32_t col = x; col < std::min(width_, x + w); ++col) set(col, row, colour);
        }
    }

    // Mixes `colour` over the pixel with coverage 0..255, as text rendering does at glyph edges.
    void blend(std::uint32_t x, std::uint32_t y, Rgb colour, std::uint8_t coverage) {
        if (x >= width_ || y >= height_) return;
        std::uint8_t* p = at(x, y);
        // The integer blend truncates: paper 250 under ink 40 at coverage 96 gives (250*159 +
        // 40*96) / 255 = 170.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * (255 - coverage) + colour[c] * coverage) / 255);
    }

    // No bounds check here: callers must pass coordinates inside the canvas.
    void set(std::uint32_t x, std::uint32_t y, Rgb colour) {
        std::uint8_t* p = at(x, y);
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
    }

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

    // Usable only once, on an rvalue, because the pixel buffer is moved out.
    image::RgbaImage finish() && { return *image::rgba_image_from_raw(width_, height_, std::move(pixels_)); }

private:
    std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return pixels_.data() + (std::size_t{y} * width_ + x) * 4; }

    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> pixels_;
};

constexpr std::uint32_t kGlyphWidth = 8;
constexpr std::uint32_t kGlyphHeight = 14;
using Glyph = std::array<std::uint8_t, kGlyphWidth * kGlyphHeight>;  // coverage per pixel

// A small alphabet of stroke-like shapes with soft edges; text repeats them, as real text does.
std::vector<Glyph> make_alphabet(std::mt19937& rng) {
    std::vector<Glyph> alphabet(80);
    std::uniform_int_distribution<int> coin(0, 3);
    for (auto& glyph : alphabet) {
        glyph.fill(0);
        for (std::uint32_t y = 2; y < kGlyphHeight - 2; ++y) {
            for (std::uint32_t x = 1; x < kGlyphWidth - 1; ++x) {
                // Strokes sit on columns 2 and 5 and rows 3 and 10, each kept three times in four;
                // any other interior pixel, or a dropped stroke pixel, gets faint coverage 96 one
                // time in four.
                const bool stroke = (x == 2 || y == 3 || y == kGlyphHeight - 4 || x == kGlyphWidth - 3) && coin(rng) != 0;
                if (stroke) glyph[y * kGlyphWidth + x] = 255;
                else if (coin(rng) == 0) glyph[y * kGlyphWidth + x] = 96;
            }
        }
    }
    return alphabet;
}

void draw_text_block(Canvas& canvas, std::mt19937& rng, const std::vector<Glyph>& alphabet, std::uint32_t x0,
                     std::uint32_t y0, std::uint32_t w, std::uint32_t h, Rgb ink) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> word_length(2, 9);
    // Lines are 20 pixels apart, and one is drawn only if it ends strictly inside the block; a
    // 22-pixel block holds exactly one.
    for (std::uint32_t y = y0; y + kGlyphHeight < y0 + h; y += kGlyphHeight + 6) {
        std::uint32_t x = x0;
        // Each line ends a random 0..w/3 pixels short of the block's right edge, giving a ragged
        // margin.
        const std::uint32_t line_end = x0 + w - std::uniform_int_distribution<std::uint32_t>(0, w / 3)(rng);
        while (x + kGlyphWidth < line_end) {
            for (int letter = word_length(rng); letter > 0 && x + kGlyphWidth < line_end; --letter) {
                const Glyph& glyph = alphabet[pick(rng)];
                for (std::uint32_t gy = 0; gy < kGlyphHeight; ++gy) {
                    for (std::uint32_t gx = 0; gx < kGlyphWidth; ++gx) {
                        if (glyph[gy * kGlyphWidth + gx]) canvas.blend(x + gx, y + gy, ink, glyph[gy * kGlyphWidth + gx]);
                    }
                }
                x += kGlyphWidth;
            }
            // Word gap of 5 pixels.
            x += kGlyphWidth / 2 + 1;
        }
    }
}

void draw_window(Canvas& canvas, std::mt19937& rng, const std::vector<Glyph>& alphabet, std::uint32_t x,
                 std::uint32_t y, std::uint32_t w, std::uint32_t h, Rgb title_bar, Rgb body) {
    // Later fills overwrite earlier ones, leaving a 1-pixel grey border around the title bar and
    // the client area.
    canvas.fill(x, y, w, h, {120, 120, 120});                  // border
    canvas.fill(x + 1, y + 1, w - 2, 30, title_bar);            // title bar
    canvas.fill(x + w - 40, y + 8, 14, 14, {232, 17, 35});      // close button
    canvas.fill(x + 1, y + 31, w - 2, h - 32, body);            // client area
    canvas.fill(x + 1, y + 31, 220, h - 32, {235, 238, 242});   // side panel
    draw_text_block(canvas, rng, alphabet, x + 12, y + 8, w / 3, 22, {255, 255, 255});
    draw_text_block(canvas, rng, alphabet, x + 12, y + 44, 196, h - 60, {40, 40, 40});
    draw_text_block(canvas, rng, alphabet, x + 240, y + 44, w - 260, h - 60, {20, 20, 20});
}

}  // namespace

image::RgbaImage text_like_frame(std::uint32_t width, std::uint32_t height) {
    std::mt19937 rng(20240611);
    const auto alphabet = make_alphabet(rng);
    Canvas canvas(width, height);
    canvas.fill(0, 0, width, height, {32, 96, 160});                       // desktop background
    canvas.fill(0, height - 48, width, 48, {24, 24, 28});                  // task bar
    // Taskbar icons sit 48 pixels apart across the left third; at width 1920 that is x = 8, 56,
    // ..., 584, thirteen icons.
    for (std::uint32_t x = 8; x + 40 < width / 3; x += 48) canvas.fill(x, height - 40, 32, 32, {80, 140, 200});
    draw_window(canvas, rng, alphabet, width / 20, height / 16, width * 11 / 20, height * 3 / 4, {45, 45, 48},
                {250, 250, 250});
    // Drawn second, so this window overlaps the first; at 1920x1080 it spans x 960..1823 and y
    // 216..863.
    draw_window(canvas, rng, alphabet, width / 2, height / 5, width * 9 / 20, height * 3 / 5, {0, 95, 184},
                {255, 255, 255});
    return std::move(canvas).finish();
}

image::RgbaImage photo_like_frame(std::uint32_t width, std::uint32_t height) {
    std::mt19937 rng(19700101);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    Canvas canvas(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const float v = static_cast<float>(y) / height;
        for (std::uint32_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / width;
            const float base[3] = {
                110 + 90 * std::sin(3.1f * u + 1.3f * v),
                120 + 80 * std::cos(2.3f * v - 1.7f * u),
                100 + 70 * std::sin(4.0f * u * v + 0.5f),
            };
            Rgb colour;
            // Before noise the channels range over 20..200, 40..200 and 30..170; the clamp only
            // catches noise tails.
            for (int c = 0; c < 3; ++c) colour[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(rng), 0.0f, 255.0f));
            canvas.set(x, y, colour);
        }
    }
    return std::move(canvas).finish();
}

}  // namespace vistrel::bench
