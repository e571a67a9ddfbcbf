/*
 * Feeds first_invalid_utf8 a table of byte strings. For each one it expects either nullopt, when
 * the whole text is well formed, or the byte offset where the first malformed sequence begins.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "json/utf8.hpp"

using vistrel::json::first_invalid_utf8;

namespace {

struct Utf8Case {
    const char* name;
    std::string text;
    // This is the offset of the first byte of the bad sequence. For example, "ok" followed by a
    // cut-off sequence gives 2, and the nine bytes of "Configura" put the Latin1Byte case at 9.
    std::optional<std::size_t> first_invalid;
};

// Makes gtest print only the case name in failure output, instead of the raw bytes of text.
void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, FindsTheFirstMalformedSequence) {
    EXPECT_EQ(first_invalid_utf8(GetParam().text), GetParam().first_invalid);
}

// The naming lambda turns each case's name into its test name, so names must be unique and usable
// as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Validation,
    ::testing::Values(
        Utf8Case{"Empty", "", std::nullopt},
        Utf8Case{"Ascii", "{\"a\": 1}", std::nullopt},
        Utf8Case{"TwoThreeFourByteForms", "\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt},
        Utf8Case{"LargestCodePoint", "\xF4\x8F\xBF\xBF", std::nullopt},
        Utf8Case{"LoneContinuation", "ab\x80", 2},
        Utf8Case{"OverlongTwoByte", "\xC0\xAF", 0},
        Utf8Case{"OverlongThreeByte", "x\xE0\x80\xAF", 1},
        Utf8Case{"OverlongFourByte", "\xF0\x80\x80\xAF", 0},
        Utf8Case{"Surrogate", "\xED\xA0\x80", 0},
        Utf8Case{"AboveLargestCodePoint", "\xF4\x90\x80\x80", 0},
        Utf8Case{"Latin1Byte", "Configura\xE7\xF5" "es", 9},
        Utf8Case{"TruncatedAtEnd", "ok\xE2\x82", 2},
        Utf8Case{"BadThirdByte", "\xE2\x82(", 0},
        Utf8Case{"InvalidLeadByte", "\xFF", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
