#pragma once
// Whether a capture's fully transparent pixels are made opaque: decided by the desktop's
// major version, read from its build text and its major number (0 when unknown).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vistrel::commands {

// Unsigned decimal with an optional leading "+"; nothing on any other character, an
// empty text or an overflow of the type.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);
std::optional<std::uint8_t> parse_decimal_u8(std::string_view text);

// A build number of 22000 or more means 11; otherwise the major number, 0 when missing.
// The result is the first word of "{major} ({build})" read as an 8-bit number, else 0.
std::uint8_t major_version_from(std::string_view build_text, std::optional<std::uint32_t> major_number);

// This desktop keeps no version registry: no build text and no major number, so 0.
std::uint8_t read_windows_major_version();

// Below 8 (or unknown) the screen copy's alpha-0 pixels are not meant to be transparent.
bool transparent_pixels_become_opaque(std::uint8_t major_version);

// Sets every alpha of 0 to 255 in 8-bit RGBA pixels; a trailing partial pixel is left alone.
void make_transparent_pixels_opaque(std::span<std::uint8_t> rgba);

}  // namespace vistrel::commands
