#pragma once
// Just enough of HTML's tokenizer to find script and style elements: comments, doctype and
// end tags are skipped, attribute values may be quoted, and script/style content is raw text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::embed {

struct RawTextElement {
    std::string name;                      // "script" or "style", lower case
    std::size_t name_end = 0;              // offset just past "<style" / "<script"
    std::vector<std::string> attributes;   // attribute names, lower case
    std::size_t content_begin = 0;
    std::size_t content_end = 0;

    bool has_attribute(std::string_view attribute) const;
};

std::vector<RawTextElement> find_raw_text_elements(std::string_view html);

// Gives every style element that has no nonce attribute the nonce placeholder.
std::string add_style_nonces(std::string_view html);

// Text of every script element with content and no src attribute, in document order.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace vistrel::embed
