/*
 * Turns dotted version text into numbers and compares versions by their first three numbers.
 */
#include "updater/version_parts.hpp"

#include <limits>
#include <optional>

namespace vistrel::updater {
namespace {

std::optional<std::uint32_t> decimal_piece(std::string_view piece) {
    // One leading '+' is accepted, so "+3" reads 3; "" and "+" give nothing.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // The check after each digit keeps the value at most 4294967295 * 10 + 9, which fits in 64
        // bits.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t part_or_zero(const std::vector<std::uint32_t>& parts, std::size_t index) {
    return index < parts.size() ? parts[index] : 0;
}

}  // namespace

std::vector<std::uint32_t> parse_version(std::string_view text) {
    std::vector<std::uint32_t> parts;
    for (;;) {
        const auto dot = text.find('.');
        // A piece that is not a number is skipped rather than kept as zero, so later parts shift
        // left: "1.x.2" gives {1, 2}, and "1.2.3-beta" gives {1, 2}.
        if (auto number = decimal_piece(text.substr(0, dot))) parts.push_back(*number);
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

bool is_newer_version(std::string_view candidate, std::string_view running) {
    const auto theirs = parse_version(candidate);
    const auto ours = parse_version(running);
    // Missing parts count as zero, so "2" equals "2.0.0", and a fourth part never counts.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto a = part_or_zero(theirs, i);
        const auto b = part_or_zero(ours, i);
        if (a != b) return a > b;
    }
    return false;
}

}  // namespace vistrel::updater
