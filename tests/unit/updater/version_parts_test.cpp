#include <gtest/gtest.h>

#include "updater/version_parts.hpp"

namespace vistrel::updater {
namespace {

TEST(ParseVersion, KeepsTheDecimalPiecesAndSkipsTheRest) {
    const struct {
        const char* text;
        std::vector<std::uint32_t> parts;
    } cases[] = {
        {"1.2.0", {1, 2, 0}},
        {"1.3.0-beta", {1, 3}},
        {"v1.3.0", {3, 0}},
        {"", {}},
        {"2", {2}},
        {"01.2.0", {1, 2, 0}},
        {"+1.+2.3", {1, 2, 3}},
        {"+.1", {1}},
        {"-1.2", {2}},
        {" 1.2 ", {}},
        {"1..2.", {1, 2}},
        {".", {}},
        {"4294967295.4294967296.0", {4294967295u, 0}},
        {"99999999999.0.0", {0, 0}},
        {"0000000000004294967295", {4294967295u}},
        {"1.2.0.9", {1, 2, 0, 9}},
        {"1.\xD9\xA3", {1}},  // a digit that is not ASCII
        {"1.++2", {1}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.parts) << '"' << c.text << '"';
}

TEST(IsNewerVersion, ComparesTheFirstThreePartsAsNumbersAgainstTheRunningVersion) {
    const struct {
        const char* answer;
        bool newer;
    } cases[] = {
        {"1.2.0", false}, {"1.2", false},       {"1.2.0.9", false},    {"01.2.0", false},
        {"1.10.0", true}, {"1.1.99", false},    {"2", true},           {"1.3.0-beta", true},
        {"v1.3.0", true}, {"99999999999.0.0", false}, {"", false},     {"1.2.1", true},
        {"1.2.0-rc9", false}, {"0.99.99", false}, {"1.2.+1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.answer, "1.2.0"), c.newer) << '"' << c.answer << '"';
}

TEST(IsNewerVersion, PartsAfterTheThirdAreNeverLookedAt) {
    EXPECT_FALSE(is_newer_version("1.2.3.9", "1.2.3.1"));
    EXPECT_FALSE(is_newer_version("1.2.3.1", "1.2.3.9"));
}

}  // namespace
}  // namespace vistrel::updater
