/*
 * Identifies an image format by comparing the file's first bytes with each format's signature, in
 * a fixed order, and gives each format a display name.
 */
#include "image/image_format.hpp"

#include <algorithm>
#include <array>

#include "image/png_chunks.hpp"

namespace vistrel::image {

namespace {

// False when the span is too short, so truncated input is never read past its end. Bytes are
// compared as unsigned values.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + at,
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

}  // namespace

ImageFormat guess_format(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (bytes.size() >= png::kSignature.size() &&
        std::equal(png::kSignature.begin(), png::kSignature.end(), bytes.begin())) {
        return ImageFormat::Png;
    }
    if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return ImageFormat::Jpeg;
    if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return ImageFormat::Gif;
    if (starts_with(bytes, "BM"sv)) return ImageFormat::Bmp;
    // A RIFF container counts as WebP only when the bytes at offset 8 also match.
    if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8)) return ImageFormat::WebP;
    // The sv suffix keeps embedded NUL bytes in the length: "MM\0*"sv has four bytes, where a
    // plain C string would stop after two.
    if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv)) return ImageFormat::Tiff;
    if (starts_with(bytes, "\0\0\1\0"sv)) return ImageFormat::Ico;
    return ImageFormat::Unknown;
}

std::string_view format_name(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPEG";
        case ImageFormat::Gif: return "GIF";
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::WebP: return "WebP";
        case ImageFormat::Tiff: return "TIFF";
        case ImageFormat::Ico: return "ICO";
        case ImageFormat::Unknown: break;
    }
    // Unknown, and any value outside the enumerators, falls through to this name.
    return "unknown";
}

}  // namespace vistrel::image
