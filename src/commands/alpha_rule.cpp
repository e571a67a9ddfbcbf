/*
 * Parses unsigned decimal text and derives a desktop major version from a build text and a major
 * number, which decides whether alpha-0 capture pixels are forced to 255. The version passes
 * through formatted text and is parsed back as an 8-bit number.
 */
#include "commands/alpha_rule.hpp"

#include <charconv>
#include <string>

#include <fmt/format.h>

namespace vistrel::commands {

namespace {

template <typename Unsigned>
std::optional<Unsigned> parse_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    Unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects trailing characters, a minus sign or overflow; "++5" fails because only one plus is
    // stripped.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

constexpr std::uint32_t kFirstBuildOfEleven = 22000;

}  // namespace

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) { return parse_decimal<std::uint32_t>(text); }

std::optional<std::uint8_t> parse_decimal_u8(std::string_view text) { return parse_decimal<std::uint8_t>(text); }

std::uint8_t major_version_from(std::string_view build_text, std::optional<std::uint32_t> major_number) {
    const auto build = parse_decimal_u32(build_text);
    const std::uint32_t major = build && *build >= kFirstBuildOfEleven ? 11 : major_number.value_or(0);
    const std::string version_text = fmt::format("{} ({})", major, build_text);
    const std::string_view first_word = std::string_view(version_text).substr(0, version_text.find(' '));
    // A build of "22621" makes the major 11, formatted as "11 (22621)" and read back as 11; below
    // 22000, a major number of 300 does not fit in 8 bits and gives 0.
    return parse_decimal_u8(first_word).value_or(0);
}

std::uint8_t read_windows_major_version() { return major_version_from("", std::nullopt); }

bool transparent_pixels_become_opaque(std::uint8_t major_version) { return major_version < 8; }

void make_transparent_pixels_opaque(std::span<std::uint8_t> rgba) {
    const std::size_t whole = rgba.size() / 4 * 4;
    for (std::size_t alpha = 3; alpha < whole; alpha += 4)
        if (rgba[alpha] == 0) rgba[alpha] = 255;
}

}  // namespace vistrel::commands
