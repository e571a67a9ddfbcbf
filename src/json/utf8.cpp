#include "json/utf8.hpp"

namespace vistrel::json {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Sequence {
    bool valid;
    std::size_t length;  // of the whole sequence when valid, else of its malformed part (at least 1)
};

// The sequence that starts at `at`.
Sequence read_sequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {true, 1};
    std::size_t length = 0;
    // Bounds of the second byte exclude overlong forms, surrogates and values above U+10FFFF.
    unsigned char second_min = 0x80, second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_min = 0xA0;
        if (lead == 0xED) second_max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_min = 0x90;
        if (lead == 0xF4) second_max = 0x8F;
    } else {
        return {false, 1};
    }
    std::size_t read = 1;
    for (; read < length && at + read < text.size(); ++read) {
        const auto byte = static_cast<unsigned char>(text[at + read]);
        const bool fits = read == 1 ? byte >= second_min && byte <= second_max : is_continuation(byte);
        if (!fits) break;
    }
    return {read == length, read};
}

}  // namespace

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Sequence sequence = read_sequence(text, at);
        if (!sequence.valid) return at;
        at += sequence.length;
    }
    return std::nullopt;
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Sequence sequence = read_sequence(text, at);
        if (sequence.valid) out.append(text.substr(at, sequence.length));
        else out.append("\xEF\xBF\xBD");
        at += sequence.length;
    }
    return out;
}

}  // namespace vistrel::json
