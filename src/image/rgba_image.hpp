#pragma once
// An 8-bit RGBA picture: rows top to bottom, 4 bytes per pixel, no gaps between rows.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vistrel::image {

class RgbaImage {
public:
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // Exactly width × height × 4 bytes, even when the wrapped buffer was longer.
    std::span<const std::uint8_t> pixels() const { return {buffer_.data(), pixel_bytes_}; }

    // Gives the pixel buffer up, trimmed to the pixels, and leaves the image empty.
    std::vector<std::uint8_t> take_pixels() &&;

private:
    friend std::optional<RgbaImage> rgba_image_from_raw(std::uint32_t, std::uint32_t,
                                                        std::vector<std::uint8_t>&&);
    RgbaImage(std::uint32_t width, std::uint32_t height, std::size_t pixel_bytes,
              std::vector<std::uint8_t>&& buffer)
        : width_(width), height_(height), pixel_bytes_(pixel_bytes), buffer_(std::move(buffer)) {}

    std::uint32_t width_;
    std::uint32_t height_;
    std::size_t pixel_bytes_;
    std::vector<std::uint8_t> buffer_;
};

// Wraps the buffer without copying it; nothing when it holds fewer than
// width × height × 4 bytes (the buffer is then left untouched).
std::optional<RgbaImage> rgba_image_from_raw(std::uint32_t width, std::uint32_t height,
                                             std::vector<std::uint8_t>&& buffer);

}  // namespace vistrel::image
