/*
 * Wraps libpng for the tests as a second opinion on PNG data. decode_with_libpng reads a PNG from
 * memory through libpng's simplified png_image API into 8-bit RGBA, and on failure returns
 * libpng's message instead of throwing. encode_with_libpng builds a file through the low-level
 * write API: a write callback appends every output byte to a local vector, and any libpng error
 * jumps back to a setjmp point that frees the structs and throws. The caller supplies rows already
 * laid out for the requested colour type and bit depth.
 */
#include "libpng_codec.hpp"

#include <csetjmp>
#include <stdexcept>

#include <png.h>

namespace vistrel::testing {

DecodedPng decode_with_libpng(const std::vector<std::uint8_t>& png) {
    DecodedPng result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // This step parses the header so that width and height are known; on failure image.message
    // holds libpng's text and nothing needs freeing yet.
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        result.error = image.message;
        return result;
    }
    // The format must be set after begin_read and before PNG_IMAGE_SIZE, which reads it: RGBA is 4
    // bytes a pixel, so a 3x2 image needs 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    result.width = image.width;
    result.height = image.height;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 lets libpng use the tight stride for the format. On failure the pixels are
    // cleared, so callers see an empty buffer together with the error.
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) {
        result.error = image.message;
        result.rgba.clear();
    }
    png_image_free(&image);
    return result;
}

namespace {

// libpng write callback: the io pointer is the output vector registered with png_set_write_fn, and
// each call appends one block of the file.
void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

}  // namespace

std::vector<std::uint8_t> encode_with_libpng(std::uint32_t width, std::uint32_t height, PngLayout layout,
                                             const std::vector<std::uint8_t>& samples,
                                             const std::vector<std::uint8_t>& palette,
                                             const std::vector<std::uint8_t>& palette_alpha) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any error raised by the calls below; the structs are destroyed
    // before the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test image");
    }
    // There is no flush function, because the output is an in-memory vector.
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, width, height, layout.bit_depth, layout.colour_type,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (layout.colour_type == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> colours;
        // Only whole RGB triples become palette entries; a trailing one or two bytes are ignored.
        for (std::size_t i = 0; i + 2 < palette.size(); i += 3) colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        if (!palette_alpha.empty()) {
            png_set_tRNS(png, info, palette_alpha.data(), static_cast<int>(palette_alpha.size()), nullptr);
        }
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows(height);
    // Every row is taken to be the same length, derived from the buffer: 8-bit RGB, 3 wide and 2
    // high, is 18 bytes, which gives 9 bytes a row.
    const std::size_t row_bytes = samples.size() / height;
    // The cast only satisfies libpng's non-const row pointer type. For an interlaced layout
    // png_write_image still takes the full rows and writes the Adam7 passes itself.
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(samples.data() + y * row_bytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace vistrel::testing
