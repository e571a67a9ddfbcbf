/*
 * Decodes a PNG held in memory into an RgbaImage and refuses other formats by name. decode_image
 * checks the leading bytes. decode_png reads only the header, checks it against the size limit,
 * then allocates and decodes the pixels as RGBA8. Allocation failures, including a failed context
 * creation, surface as std::bad_alloc, which decode_image turns into an error message.
 */
#include "image/image_decoder.hpp"

#include <memory>
#include <new>
#include <vector>

#include <fmt/format.h>
#include <spng.h>

#include "image/image_format.hpp"

namespace vistrel::image {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

Error png_failure(int code) { return fail(fmt::format("Não foi possível decodificar a imagem PNG: {}", spng_strerror(code))); }

Result<void> check_size(const spng_ihdr& header, ImageSizeLimit limit) {
    // Widened to 64 bits so that, for example, 65536 × 65536 does not wrap to 0. With the
    // defaults, 16384 × 16384 = 268435456 pixels passes.
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (header.width <= limit.max_side && header.height <= limit.max_side && pixels <= limit.max_pixels) return {};
    return fail(fmt::format("A imagem é grande demais: {} × {} pixels (no máximo {} por lado e {} no total)",
                            header.width, header.height, limit.max_side, limit.max_pixels));
}

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, ImageSizeLimit limit) {
    std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
    // Thrown rather than returned, so it gets the same out-of-memory message as any other failed
    // allocation.
    if (!ctx) throw std::bad_alloc();
    if (int code = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size())) return png_failure(code);
    spng_ihdr header{};
    if (int code = spng_get_ihdr(ctx.get(), &header)) return png_failure(code);
    if (auto fits = check_size(header, limit); !fits) return fail(fits.error());
    std::size_t size = 0;
    if (int code = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return png_failure(code);
    std::vector<std::uint8_t> pixels(size);
    // SPNG_DECODE_TRNS applies a tRNS chunk's transparency to the alpha channel.
    if (int code = spng_decode_image(ctx.get(), pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
        return png_failure(code);
    }
    auto image = rgba_image_from_raw(header.width, header.height, std::move(pixels));
    // Reached when spng's reported size is smaller than width × height × 4 bytes.
    if (!image) return fail("Não foi possível decodificar a imagem PNG: seus pixels não correspondem ao tamanho");
    return std::move(*image);
}

}  // namespace

Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes, ImageSizeLimit limit) {
    const ImageFormat format = guess_format(bytes);
    if (format == ImageFormat::Unknown) return fail("Não foi possível determinar o formato da imagem");
    if (format != ImageFormat::Png) {
        return fail(fmt::format("O formato de imagem {} não é suportado", format_name(format)));
    }
    try {
        return decode_png(bytes, limit);
    } catch (const std::bad_alloc&) {
        return fail("Memória insuficiente para decodificar a imagem");
    }
}

}  // namespace vistrel::image
