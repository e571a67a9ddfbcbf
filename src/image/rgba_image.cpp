#include "image/rgba_image.hpp"

namespace vistrel::image {

std::vector<std::uint8_t> RgbaImage::take_pixels() && {
    buffer_.resize(pixel_bytes_);
    width_ = 0;
    height_ = 0;
    pixel_bytes_ = 0;
    return std::move(buffer_);
}

std::optional<RgbaImage> rgba_image_from_raw(std::uint32_t width, std::uint32_t height,
                                             std::vector<std::uint8_t>&& buffer) {
    std::size_t pixel_bytes = 0;
    // A size that does not even fit in memory cannot be covered by any buffer.
    if (__builtin_mul_overflow(std::size_t{width} * 4, std::size_t{height}, &pixel_bytes)) {
        return std::nullopt;
    }
    if (buffer.size() < pixel_bytes) return std::nullopt;
    return RgbaImage(width, height, pixel_bytes, std::move(buffer));
}

}  // namespace vistrel::image
