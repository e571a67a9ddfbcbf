/*
 * Parses version text into SemanticVersion in three stages. It cuts the build part at the first
 * '+', then the pre-release at the first '-' of what remains, then reads three dot-separated
 * numbers. Any failure gives one error that quotes the whole text.
 */
#include "manifest/semantic_version.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

namespace vistrel::manifest {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::uint64_t> number(std::string_view text) {
    // Rejects empty text, leading zeros such as "01", and any non-digit, so signs and spaces never
    // reach from_chars. A digit string too large for 64 bits fails through the error check below.
    if (text.empty() || (text.size() > 1 && text[0] == '0') || !std::ranges::all_of(text, is_digit)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty; numeric ones of a pre-release
// without leading zeros.
bool identifiers_valid(std::string_view text, bool numeric_rule) {
    // The loop runs while begin is at most the size, so a trailing dot or empty text yields a
    // final empty part that fails. begin passes the size only after the last part.
    for (std::size_t begin = 0; begin <= text.size();) {
        auto end = std::min(text.find('.', begin), text.size());
        const auto part = text.substr(begin, end - begin);
        if (part.empty()) return false;
        for (const char c : part)
            if (!is_digit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '-') return false;
        if (numeric_rule && std::ranges::all_of(part, is_digit) && !number(part)) return false;
        begin = end + 1;
    }
    return true;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    const auto invalid = [&] { return fail(fmt::format("versão semântica inválida: {}", text)); };
    SemanticVersion version;
    auto core = text;
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        version.build = core.substr(plus + 1);
        if (!identifiers_valid(version.build, false)) return invalid();
        core = core.substr(0, plus);
    }
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        version.pre_release = core.substr(dash + 1);
        if (!identifiers_valid(version.pre_release, true)) return invalid();
        core = core.substr(0, dash);
    }
    const auto first = core.find('.');
    const auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
    if (second == std::string_view::npos) return invalid();
    const auto major = number(core.substr(0, first));
    const auto minor = number(core.substr(first + 1, second - first - 1));
    const auto patch = number(core.substr(second + 1));
    if (!major || !minor || !patch) return invalid();
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

}  // namespace vistrel::manifest
