#pragma once
// Tells an image file's format from its first bytes.
#include <cstdint>
#include <span>
#include <string_view>

namespace vistrel::image {

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp, WebP, Tiff, Ico };

ImageFormat guess_format(std::span<const std::uint8_t> bytes);

std::string_view format_name(ImageFormat format);

}  // namespace vistrel::image
