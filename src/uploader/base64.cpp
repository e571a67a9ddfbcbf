/*
 * Decodes strict Base64 text into bytes in two passes. The first pass handles every full
 * four-symbol group except the last, turning 24 bits into three bytes through the 256-entry symbol
 * table. The second pass checks the last group's padding, length and unused low bits before
 * appending its one to three bytes. Any bad symbol, length or padding ends the call with an error
 * that names the offending byte and its offset.
 */
#include "uploader/base64.hpp"

#include <array>

#include <fmt/format.h>

namespace vistrel::uploader {
namespace {

// Table entry for bytes outside the alphabet; real symbol values stay within 0 to 63, so this
// value never collides with one.
constexpr std::uint8_t kNotInAlphabet = 0xFF;
constexpr char kPad = '=';

// Built at compile time: each of the 256 byte values maps to its 6-bit value, or to
// kNotInAlphabet, so a lookup needs no branching on ranges.
constexpr std::array<std::uint8_t, 256> make_symbol_values() {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotInAlphabet);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<unsigned char>(alphabet[i])] = i;
    return values;
}

constexpr auto kSymbolValues = make_symbol_values();

Error invalid_symbol(unsigned char byte, std::size_t offset) {
    return fail(fmt::format("Invalid symbol {}, offset {}.", byte, offset));
}

}  // namespace

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    if (text.empty()) return bytes;

    // Every group before the last holds four symbols; only the last may end in padding.
    const std::size_t size = text.size();
    // The last group is the final four symbols when the length divides by four, otherwise the
    // trailing 1 to 3 symbols; for "QUJDRA==" (size 8) it starts at 4.
    const std::size_t last_group = size % 4 == 0 ? size - 4 : size - size % 4;
    bytes.reserve(last_group / 4 * 3 + 3);  // the last group adds up to three more
    bytes.resize(last_group / 4 * 3);
    // Writes straight into the storage sized above; the last group's bytes are appended with
    // push_back into the reserved room.
    std::uint8_t* out = bytes.data();
    for (std::size_t i = 0; i < last_group; i += 4) {
        std::uint32_t bits = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            const auto byte = static_cast<unsigned char>(text[k]);
            const std::uint8_t value = kSymbolValues[byte];
            if (value == kNotInAlphabet) return invalid_symbol(byte, k);
            // Four 6-bit values fill the low 24 bits, which become three bytes, highest first.
            bits = bits << 6 | value;
        }
        *out++ = static_cast<std::uint8_t>(bits >> 16);
        *out++ = static_cast<std::uint8_t>(bits >> 8);
        *out++ = static_cast<std::uint8_t>(bits);
    }

    std::uint32_t bits = 0;
    std::size_t symbols = 0;
    std::size_t pads = 0;
    std::size_t first_pad = 0;
    for (std::size_t k = last_group; k < size; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte == kPad) {
            // Padding can only stand for the third and fourth symbols of a group.
            if (k - last_group < 2) return invalid_symbol(byte, k);
            // Only the offset of the first padding symbol is kept, because an error found later
            // reports that offset.
            if (pads++ == 0) first_pad = k;
            continue;
        }
        // A symbol after padding, as in "AB=C", is reported as the "=" at offset 2.
        if (pads > 0) return invalid_symbol(kPad, first_pad);
        const std::uint8_t value = kSymbolValues[byte];
        if (value == kNotInAlphabet) return invalid_symbol(byte, k);
        bits = bits << 6 | value;
        ++symbols;
    }
    // One symbol carries only 6 bits, which is not enough for a byte, so no padding can make it
    // valid.
    if (symbols == 1) return fail(fmt::format("Invalid input length: {}", size));
    // Padding is required: "QQ" alone gives 2 % 4 and fails, while "QQ==" gives 4.
    if ((symbols + pads) % 4 != 0) return fail("Invalid padding");

    // The bits below the last whole byte must be zero, so each byte string has one encoding.
    const std::size_t whole_bytes = symbols * 6 / 8;
    // Two symbols give 12 bits: one byte and 4 spare bits. Three symbols give 18 bits: two bytes
    // and 2 spare. Four symbols give 3 bytes and 0 spare, and the mask (1u << 0) - 1 is then 0.
    const std::size_t spare_bits = symbols * 6 - whole_bytes * 8;
    if ((bits & ((1u << spare_bits) - 1)) != 0) {
        const std::size_t offset = last_group + symbols - 1;
        return fail(fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(text[offset]), offset));
    }
    bits >>= spare_bits;
    // For "QQ==", bits is 1040; shifting out the 4 zero spare bits leaves 65, the single byte
    // produced.
    for (std::size_t k = whole_bytes; k-- > 0;) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    return bytes;
}

}  // namespace vistrel::uploader
