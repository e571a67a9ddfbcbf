/*
 * Wraps libpng and libspng as encoders with one signature, each turning an 8-bit RGBA image into a
 * complete PNG file in memory at zlib's fastest level with every filter allowed. libpng streams
 * rows through a write callback that appends to a vector; libspng encodes into its own buffer,
 * which is copied out and freed. Both report failure by throwing std::runtime_error.
 */
#include "reference_encoders.hpp"

#include <csetjmp>
#include <memory>
#include <stdexcept>

#include <png.h>
#include <spng.h>
#include <zlib.h>

namespace vistrel::bench {

namespace {

void append_to_vector(png_structp png, png_bytep data, png_size_t size) {
    // The io pointer is the output vector that encode_with_libpng registers with png_set_write_fn.
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

}  // namespace

std::vector<std::uint8_t> encode_with_libpng(const image::RgbaImage& image) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error longjmps back here, and the structs are released before the exception
    // leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed to encode");
    }
    png_set_write_fn(png, &out, append_to_vector, nullptr);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, image.width(), image.height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Rows are tightly packed at four bytes per pixel, so a 1920-wide row is 7,680 bytes.
    const std::size_t row_bytes = std::size_t{image.width()} * 4;
    for (std::uint32_t y = 0; y < image.height(); ++y) {
        png_write_row(png, image.pixels().data() + y * row_bytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> encode_with_libspng(const image::RgbaImage& image) {
    // The context is freed on every exit, including the throws below.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, Z_BEST_SPEED);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
    spng_ihdr ihdr{};
    ihdr.width = image.width();
    ihdr.height = image.height();
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &ihdr);
    if (spng_encode_image(ctx.get(), image.pixels().data(), image.pixels().size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) != 0) {
        throw std::runtime_error("libspng failed to encode");
    }
    std::size_t size = 0;
    int error = 0;
    // On success the caller owns the returned buffer, hence the copy and the free().
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
    if (buffer == nullptr) throw std::runtime_error("libspng gave no buffer");
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    free(buffer);
    return out;
}

}  // namespace vistrel::bench
