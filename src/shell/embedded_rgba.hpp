#pragma once
// RGBA pixels compiled into the program from a PNG at build time (cmake/EmbedRgba.cmake).
#include <cstddef>
#include <cstdint>

#include "shell/types.hpp"

namespace vistrel::shell {

struct EmbeddedRgba {
    std::uint32_t width;
    std::uint32_t height;
    const std::uint8_t* bytes;  // width * height * 4, rows top to bottom
    std::size_t size;
};

inline RgbaPixels to_rgba_pixels(const EmbeddedRgba& image) {
    return {image.width, image.height, Bytes(image.bytes, image.bytes + image.size)};
}

}  // namespace vistrel::shell
