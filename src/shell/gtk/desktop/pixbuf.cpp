#include "shell/gtk/desktop/pixbuf.hpp"

#include <climits>
#include <cstdint>

#include <fmt/format.h>

namespace vistrel::shell::desktop {

Result<PixbufPtr> pixbuf_from_rgba(const RgbaPixels& image) {
    const std::uint64_t expected = std::uint64_t{image.width} * image.height * 4;
    if (image.width == 0 || image.height == 0) return fail("the image is empty");
    if (image.width > INT_MAX / 4 || image.height > INT_MAX) return fail("the image is too large");
    if (image.bytes.size() != expected)
        return fail(fmt::format("the image holds {} bytes, {}x{} RGBA needs {}", image.bytes.size(), image.width,
                                image.height, expected));
    GBytes* bytes = g_bytes_new(image.bytes.data(), image.bytes.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    if (!pixbuf) return fail("the image cannot be made into a pixbuf");
    return PixbufPtr(pixbuf);
}

}  // namespace vistrel::shell::desktop
