/*
 * Scans HTML once, left to right, with `Scanner`, skipping comments and other markup. It records
 * each script and style element's name offset, attribute names and raw-text content range. A
 * lower-cased copy of the text is used for case-insensitive searches, while every offset refers
 * equally to the original. `add_style_nonces` and `inline_scripts` both build on that scan.
 */
#include "html_elements.hpp"

#include <algorithm>
#include <ranges>

#include <fmt/format.h>

#include "pages/page_table.hpp"

namespace vistrel::embed {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_case(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), to_lower);
    return out;
}

class Scanner {
public:
    // `to_lower` maps each byte to exactly one byte, so `lower_` has the same length and any
    // offset found in it indexes `html_` too.
    explicit Scanner(std::string_view html) : html_(html), lower_(lower_case(html)) {}

    std::vector<RawTextElement> run() {
        std::vector<RawTextElement> found;
        while (pos_ < html_.size()) {
            const auto lt = html_.find('<', pos_);
            if (lt == std::string_view::npos) break;
            pos_ = lt;
            // The close search starts after "<!--", so those dashes can't end the comment.
            if (html_.substr(lt).starts_with("<!--")) {
                skip_past("-->", lt + 4);
            } else if (lt + 1 < html_.size() && is_alpha(html_[lt + 1])) {
                start_tag(found);
            } else if (lt + 1 < html_.size() && (html_[lt + 1] == '/' || html_[lt + 1] == '!' || html_[lt + 1] == '?')) {
                skip_past(">", lt + 1);
            } else {
                // A "<" followed by anything else is plain text.
                pos_ = lt + 1;
            }
        }
        return found;
    }

private:
    // With no marker left, scanning ends at the end of the text.
    void skip_past(std::string_view marker, std::size_t from) {
        const auto at = lower_.find(marker, from);
        pos_ = at == std::string::npos ? html_.size() : at + marker.size();
    }

    void skip_spaces() {
        while (pos_ < html_.size() && is_space(html_[pos_])) ++pos_;
    }

    // Returns `from` itself when it already sits on a space or stop character.
    std::size_t word_end(std::size_t from, std::string_view stops) const {
        while (from < html_.size() && !is_space(html_[from]) && stops.find(html_[from]) == std::string_view::npos)
            ++from;
        return from;
    }

    void start_tag(std::vector<RawTextElement>& found) {
        RawTextElement element;
        // The name is taken from `lower_`, and `name_end` is the insertion point
        // `add_style_nonces` uses.
        element.name_end = word_end(pos_ + 1, "/>");
        element.name = lower_.substr(pos_ + 1, element.name_end - pos_ - 1);
        pos_ = element.name_end;
        // An unclosed tag leaves `pos_` at the end, so nothing more is found.
        if (!read_attributes(element.attributes)) return;
        // Other elements are not recorded; `pos_` is already past their ">".
        if (element.name != "script" && element.name != "style") return;
        element.content_begin = pos_;
        element.content_end = raw_text_end(element.name);
        found.push_back(std::move(element));
    }

    // Reads attribute names up to and past the tag's ">"; false when the tag never closes.
    bool read_attributes(std::vector<std::string>& names) {
        // Slashes are skipped like spaces, so a self-closing "/" is not read as an attribute.
        for (;;) {
            while (pos_ < html_.size() && (is_space(html_[pos_]) || html_[pos_] == '/')) ++pos_;
            if (pos_ >= html_.size()) return false;
            if (html_[pos_] == '>') {
                ++pos_;
                return true;
            }
            // When `pos_` sits on "=", `word_end` would not advance; the `max` takes that one
            // character as a name. For example, "<a =x>" gives the attribute "=" and the loop
            // still progresses.
            const auto name_end = std::max(word_end(pos_, "=>/"), pos_ + 1);
            names.push_back(lower_.substr(pos_, name_end - pos_));
            pos_ = name_end;
            skip_spaces();
            if (pos_ < html_.size() && html_[pos_] == '=') {
                ++pos_;
                skip_spaces();
                skip_value();
            }
        }
    }

    // An unclosed quote runs to the end of the text, and `read_attributes` then reports the tag as
    // unclosed.
    void skip_value() {
        if (pos_ >= html_.size()) return;
        const char quote = html_[pos_];
        if (quote == '"' || quote == '\'') {
            const auto close = html_.find(quote, pos_ + 1);
            pos_ = close == std::string_view::npos ? html_.size() : close + 1;
        } else {
            pos_ = word_end(pos_, ">");
        }
    }

    // Finds "</name" followed by a space, "/" or ">"; moves past the end tag.
    std::size_t raw_text_end(const std::string& name) {
        // Searching `lower_` matches "</SCRIPT" as well. The check below skips longer names such
        // as "</scripts".
        const auto marker = "</" + name;
        for (auto at = lower_.find(marker, pos_); at != std::string::npos; at = lower_.find(marker, at + 1)) {
            const auto after = at + marker.size();
            // An end tag cut off at the end of the text still counts.
            if (after == html_.size() || is_space(html_[after]) || html_[after] == '/' || html_[after] == '>') {
                skip_past(">", after);
                // The content ends at the "<" of the end tag, while `pos_` has moved past its ">".
                return at;
            }
        }
        // With no end tag, the content runs to the end of the text.
        const auto end = html_.size();
        pos_ = end;
        return end;
    }

    // A view only: the text must outlive the `Scanner`.
    std::string_view html_;
    std::string lower_;
    std::size_t pos_ = 0;
};

}  // namespace

bool RawTextElement::has_attribute(std::string_view attribute) const {
    // Exact match against lower-cased names, so the argument must be lower case.
    return std::ranges::find(attributes, attribute) != attributes.end();
}

std::vector<RawTextElement> find_raw_text_elements(std::string_view html) { return Scanner(html).run(); }

std::string add_style_nonces(std::string_view html) {
    const auto attribute = fmt::format(" nonce=\"{}\"", pages::kStyleNoncePlaceholder);
    std::string out(html);
    auto elements = find_raw_text_elements(html);
    // Inserting from the last element backwards keeps the offsets of earlier elements valid.
    for (const auto& element : elements | std::views::reverse)
        if (element.name == "style" && !element.has_attribute("nonce")) out.insert(element.name_end, attribute);
    return out;
}

std::vector<std::string> inline_scripts(std::string_view html) {
    std::vector<std::string> scripts;
    // Scripts with empty content are left out.
    for (const auto& element : find_raw_text_elements(html))
        if (element.name == "script" && !element.has_attribute("src") && element.content_end > element.content_begin)
            scripts.emplace_back(html.substr(element.content_begin, element.content_end - element.content_begin));
    return scripts;
}

}  // namespace vistrel::embed
