/*
 * Checks that a visual's three colour masks each cover exactly one whole byte, and converts 32-bit
 * pixels in such a layout into opaque RGBA rows. check_pixel_layout is the precondition for
 * copy_to_rgba, because the converter shifts each pixel down by its mask's lowest bit and keeps
 * the low eight bits. Copying takes a whole-word path for little-endian BGRX and a byte-by-byte
 * reader for any other layout or byte order.
 */
#include "shell/gtk/pixel_layout.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>

namespace vistrel::shell::gtk {
namespace {

// Passes only when the mask, shifted past its trailing zeros, is exactly 0xFF: 0xFF0000 shifts by
// 16 to 0xFF and passes, 0x3FF00 shifts by 8 to 0x3FF and fails; zero is refused first, since its
// shift count would be 32.
bool is_byte_mask(std::uint32_t mask) {
    if (mask == 0) return false;
    const int shift = std::countr_zero(mask);
    return (mask >> shift) == 0xFFu;
}

// Follows the visual's byte order, not the host's: bytes 00 00 FF 00 read LSB-first give
// 0x00FF0000, and read MSB-first give 0x0000FF00.
std::uint32_t read_pixel(const std::uint8_t* p, bool lsb_first) {
    if (lsb_first)
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24;
}

}  // namespace

Result<void> check_pixel_layout(const PixelLayout& layout) {
    if (!is_byte_mask(layout.red_mask) || !is_byte_mask(layout.green_mask) || !is_byte_mask(layout.blue_mask))
        return fail(fmt::format("formato de pixels não suportado (máscaras {:#x} {:#x} {:#x})", layout.red_mask,
                                layout.green_mask, layout.blue_mask));
    return {};
}

void copy_to_rgba(const std::uint8_t* source, std::size_t stride, std::uint32_t width, std::uint32_t height,
                  const PixelLayout& layout, std::uint8_t* target) {
    // With a little-endian host, LSB-first data and red in bits 16–23, each pixel sits in memory
    // as B, G, R, X, so one native word load yields the pixel value.
    const bool common_bgrx = std::endian::native == std::endian::little && layout.least_significant_byte_first && layout.red_mask == 0xFF0000u &&
                             layout.green_mask == 0xFF00u && layout.blue_mask == 0xFFu;
    const int red = std::countr_zero(layout.red_mask);
    const int green = std::countr_zero(layout.green_mask);
    const int blue = std::countr_zero(layout.blue_mask);
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* in = source + row * stride;
        // Source rows are `stride` bytes apart and may carry padding; target rows are packed at
        // width * 4, computed in size_t so large areas do not wrap 32 bits.
        std::uint8_t* out = target + std::size_t{row} * width * 4;
        if (common_bgrx) {
            // Whole 32-bit words, so the compiler can turn the loop into vector shuffles.
            for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
                std::uint32_t pixel;
                std::memcpy(&pixel, in, 4);
                // Native little-endian bytes R, G, B, A form the value A<<24 | B<<16 | G<<8 | R:
                // pixel 0x00112233 becomes 0xFF332211, stored as 11 22 33 FF.
                const std::uint32_t rgba =
                    0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
                std::memcpy(out, &rgba, 4);
            }
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
            const std::uint32_t pixel = read_pixel(in, layout.least_significant_byte_first);
            // The cast keeps only the low byte after the shift, so the other colours and any
            // padding byte drop away.
            out[0] = static_cast<std::uint8_t>(pixel >> red);
            out[1] = static_cast<std::uint8_t>(pixel >> green);
            out[2] = static_cast<std::uint8_t>(pixel >> blue);
            out[3] = 0xFF;
        }
    }
}

}  // namespace vistrel::shell::gtk
