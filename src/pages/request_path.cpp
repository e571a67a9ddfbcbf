/*
 * Turns a page-protocol request path into a table key. percent_decode_lossy decodes escapes to raw
 * bytes, then rebuilds them as UTF-8 with replacement text for each malformed sequence.
 * table_key_for_request trims one trailing slash, decodes, and rewrites the result as an absolute
 * path of components.
 */
#include "pages/request_path.hpp"

#include <optional>

namespace vistrel::pages {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two more characters after it. If there are fewer, or they are not hex
        // digits, it is copied literally, as in "%4" or "%zz".
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                // Example: "%41" gives 'A' and skips both digits. A decoded byte can have any
                // value, including a stray half of a UTF-8 sequence, which the lossy pass handles.
                out.push_back(static_cast<char>(*high * 16 + *low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Length of the well-formed UTF-8 sequence at `at`, or of its longest valid prefix (at least 1)
// when malformed; `valid` tells which.
std::size_t utf8_sequence(std::string_view text, std::size_t at, bool& valid) {
    const auto lead = static_cast<unsigned char>(text[at]);
    valid = lead < 0x80;
    if (valid) return 1;
    std::size_t length = 0;
    // Some leads narrow only the second byte: 0xE0 and 0xF0 exclude overlong forms, 0xED excludes
    // surrogates, and 0xF4 stops above U+10FFFF. Later bytes reset to 0x80..0xBF.
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) length = 3;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else return 1;
    std::size_t taken = 1;
    for (; taken < length && at + taken < text.size(); ++taken) {
        const auto byte = static_cast<unsigned char>(text[at + taken]);
        // A bad continuation byte is not consumed, so it is read again as the start of the next
        // sequence. Text that ends mid-sequence leaves valid false.
        if (byte < low || byte > high) return taken;
        low = 0x80, high = 0xBF;
    }
    valid = taken == length;
    return taken;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
    const auto bytes = percent_decode(text);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        bool valid = false;
        const auto length = utf8_sequence(bytes, i, valid);
        out += valid ? std::string_view(bytes).substr(i, length) : kReplacement;
        i += length;
    }
    return out;
}

std::string table_key_for_request(std::string_view request_path) {
    // Example: "/windows/./overlay.html/" loses its last "/", and its "" and "." components are
    // dropped, giving "/windows/overlay.html". Both "" and "/" become "/index.html".
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    auto path = percent_decode_lossy(request_path);
    if (path.empty()) path = "index.html";
    std::string key;
    for (std::size_t begin = 0; begin <= path.size();) {
        auto end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const auto component = std::string_view(path).substr(begin, end - begin);
        if (!component.empty() && component != ".") key.append("/").append(component);
        begin = end + 1;
    }
    return key.empty() ? "/" : key;
}

}  // namespace vistrel::pages
