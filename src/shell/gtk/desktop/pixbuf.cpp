/*
 * Checks an RGBA image's size against its byte count and wraps a copy of the bytes in a GdkPixbuf
 * with alpha and 8 bits per sample.
 */
#include "shell/gtk/desktop/pixbuf.hpp"

#include <climits>
#include <cstdint>

#include <fmt/format.h>

namespace vistrel::shell::desktop {

Result<PixbufPtr> pixbuf_from_rgba(const RgbaPixels& image) {
    // The product is taken in 64 bits, so a large size does not wrap. For example, 4000x4000 gives
    // 64,000,000 bytes.
    const std::uint64_t expected = std::uint64_t{image.width} * image.height * 4;
    if (image.width == 0 || image.height == 0) return fail("a imagem está vazia");
    // Keeping width at or below INT_MAX/4 keeps the row stride of width*4 within an int.
    if (image.width > INT_MAX / 4 || image.height > INT_MAX) return fail("a imagem é grande demais");
    if (image.bytes.size() != expected)
        return fail(fmt::format("a imagem tem {} bytes, {}x{} RGBA exige {}", image.bytes.size(), image.width,
                                image.height, expected));
    // g_bytes_new copies the data, so the pixbuf does not depend on image outliving it.
    GBytes* bytes = g_bytes_new(image.bytes.data(), image.bytes.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    if (!pixbuf) return fail("a imagem não pôde virar um pixbuf");
    return PixbufPtr(pixbuf);
}

}  // namespace vistrel::shell::desktop
