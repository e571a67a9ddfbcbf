/*
 * compile turns the pattern text into tokens in one left-to-right pass and keeps the text for
 * text(). It fails on a trailing escape, a reversed range or an unclosed set. matches walks the
 * tokens over a label with a single backtrack point.
 */
#include "manifest/glob_pattern.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vistrel::manifest {

bool GlobPattern::Token::accepts(char c) const {
    switch (kind) {
        case Kind::Literal: return c == literal;
        case Kind::AnyOne:
        case Kind::AnyRun: return true;
        case Kind::Set:
            // A set accepts when membership differs from negation: for "[!a-c]" and 'b' both are
            // true, so 'b' is refused.
            return negated != std::ranges::any_of(ranges, [c](auto r) { return r.first <= c && c <= r.second; });
    }
    return false;
}

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
    const auto invalid = [&](std::string_view why) { return fail(fmt::format("padrão inválido {}: {}", pattern, why)); };
    GlobPattern glob;
    glob.text_ = pattern;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        Token token{Token::Kind::Literal, c};
        if (c == '*') {
            token.kind = Token::Kind::AnyRun;
        } else if (c == '?') {
            token.kind = Token::Kind::AnyOne;
        } else if (c == '\\') {
            if (++i == pattern.size()) return invalid("termina com um escape");
            token.literal = pattern[i];
        } else if (c == '[') {
            token.kind = Token::Kind::Set;
            std::size_t j = i + 1;
            // Either "!" or "^" right after "[" negates the set.
            token.negated = j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^');
            if (token.negated) ++j;
            // A "]" first in the set is a member, not its end.
            for (bool first = true; j < pattern.size() && (first || pattern[j] != ']'); first = false) {
                const char low = pattern[j];
                // A "-" just before "]" makes no range, so "[a-]" holds 'a' and '-'.
                if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
                    if (pattern[j + 2] < low) return invalid("intervalo invertido");
                    token.ranges.emplace_back(low, pattern[j + 2]);
                    j += 3;
                } else {
                    token.ranges.emplace_back(low, low);
                    ++j;
                }
            }
            // Running out of text fails, so "[]" is unclosed, its "]" being a member; on success i
            // lands on the closing "]" and the loop steps past it.
            if (j >= pattern.size()) return invalid("[ sem fechamento");
            i = j;
        }
        glob.tokens_.push_back(std::move(token));
    }
    return glob;
}

bool GlobPattern::matches(std::string_view text) const {
    // Greedy with one backtrack point: the latest "*" and where it started matching.
    std::size_t t = 0, p = 0;
    std::size_t star = tokens_.size(), star_text = 0;
    while (t < text.size()) {
        if (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) {
            star = p++;
            star_text = t;
        } else if (p < tokens_.size() && tokens_[p].accepts(text[t])) {
            ++p;
            ++t;
        } else if (star != tokens_.size()) {
            p = star + 1;
            // On a mismatch the latest star takes one more character and matching resumes just
            // after it: for "a*b" on "axb", 'x' fails against 'b', the star takes it, and 'b' then
            // matches.
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) ++p;
    return p == tokens_.size();
}

}  // namespace vistrel::manifest
