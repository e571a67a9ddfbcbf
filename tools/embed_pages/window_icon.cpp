/*
 * Shrinks a PNG to a small square RGBA icon. decode_png expands the file to packed 8-bit RGBA
 * rows. span_of maps each destination cell to a block of source rows or columns. reduced_icon
 * averages each block into one pixel.
 */
#include "window_icon.hpp"

#include <algorithm>
#include <array>

#include <png.h>

namespace vistrel::embed {
namespace {

struct Rgba {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<unsigned char> pixels;
};

Result<Rgba> decode_png(std::span<const unsigned char> png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return fail(image.message);
    // The format must be set before PNG_IMAGE_SIZE reads it on the next line, so the buffer holds
    // four bytes per pixel. Stride 0 asks for packed rows.
    image.format = PNG_FORMAT_RGBA;
    Rgba out{image.width, image.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return fail(image.message);
    }
    return out;
}

// Source rows or columns [first, last) that fall into destination cell `cell` of `cells`.
std::pair<std::size_t, std::size_t> span_of(std::size_t cell, std::size_t cells, std::size_t source) {
    const auto first = std::min(cell * source / cells, source - 1);
    // Each cell gets at least one source row. For 5 source rows into 2 cells, the spans are [0,2)
    // and [2,5). For 2 source rows into 4 cells, cell 1 gets [0,1), repeating a row.
    return {first, std::max(first + 1, (cell + 1) * source / cells)};
}

}  // namespace

Result<std::vector<unsigned char>> reduced_icon(std::span<const unsigned char> png, std::size_t side) {
    auto decoded = decode_png(png);
    if (!decoded) return fail(decoded.error());
    const auto& source = *decoded;
    std::vector<unsigned char> out(side * side * 4);
    for (std::size_t y = 0; y < side; ++y) {
        const auto [y0, y1] = span_of(y, side, source.height);
        for (std::size_t x = 0; x < side; ++x) {
            const auto [x0, x1] = span_of(x, side, source.width);
            // Colour is weighted by alpha so transparent pixels lend it no colour.
            std::array<double, 4> sum{};
            for (auto sy = y0; sy < y1; ++sy)
                for (auto sx = x0; sx < x1; ++sx) {
                    const auto* p = &source.pixels[(sy * source.width + sx) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * double(p[3]);
                    sum[3] += p[3];
                }
            // Alpha is a plain mean over the block, while colour is an alpha-weighted mean. An
            // opaque red pixel beside a fully transparent blue one gives pure red with alpha 128.
            const double count = double((y1 - y0) * (x1 - x0));
            auto* q = &out[(y * side + x) * 4];
            // A block with no alpha at all gets black colour channels, which avoids dividing by
            // zero.
            for (int c = 0; c < 3; ++c) q[c] = sum[3] > 0 ? static_cast<unsigned char>(sum[c] / sum[3] + 0.5) : 0;
            q[3] = static_cast<unsigned char>(sum[3] / count + 0.5);
        }
    }
    return out;
}

}  // namespace vistrel::embed
