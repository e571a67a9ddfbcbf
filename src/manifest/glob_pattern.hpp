#pragma once
// Window-label patterns: "*" any text, "?" one character, "[a-z]" / "[!a-z]" one of a set,
// "\" takes the next character literally. Compiled once; matching whole labels, byte-wise.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace vistrel::manifest {

class GlobPattern {
public:
    static Result<GlobPattern> compile(std::string_view pattern);

    bool matches(std::string_view text) const;
    const std::string& text() const { return text_; }

private:
    struct Token {
        enum class Kind { Literal, AnyOne, AnyRun, Set } kind;
        char literal = 0;
        std::vector<std::pair<char, char>> ranges;  // Set: inclusive ranges
        bool negated = false;

        bool accepts(char c) const;
    };

    std::string text_;
    std::vector<Token> tokens_;
};

}  // namespace vistrel::manifest
