#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "commands/alpha_rule.hpp"

using namespace vistrel::commands;

TEST(AlphaRule, MajorVersionFromBuildTextAndMajorNumber) {
    struct Case {
        const char* build;
        std::optional<std::uint32_t> major;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"19045", 10, 10},
        {"22000", 10, 11},        // the first build of 11 overrides the major number
        {"22631", 6, 11},
        {"+22000", 10, 11},       // a leading plus is accepted
        {"21999", 6, 6},
        {"", std::nullopt, 0},    // nothing readable
        {"19045", std::nullopt, 0},
        {"abc", 10, 10},          // a build text that does not parse falls back to the major number
        {"22000 ", 10, 10},
        {"-22000", 10, 10},
        {"4294967296", 10, 10},   // overflow of 32 bits
        {"19045", 255, 255},
        {"19045", 256, 0},        // above 8 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(major_version_from(c.build, c.major), c.expected) << "build '" << c.build << "'";
}

TEST(AlphaRule, DecimalParsing) {
    EXPECT_EQ(parse_decimal_u32("4294967295"), 4294967295u);
    EXPECT_EQ(parse_decimal_u32("+0"), 0u);
    EXPECT_EQ(parse_decimal_u32("4294967296"), std::nullopt);
    EXPECT_EQ(parse_decimal_u8("255"), 255);
    EXPECT_EQ(parse_decimal_u8("007"), 7);
    for (const char* bad : {"", "+", "++1", "256", "1 ", " 1", "-1", "1.0", "0x1"})
        EXPECT_EQ(parse_decimal_u8(bad), std::nullopt) << "'" << bad << "'";
}

TEST(AlphaRule, OnlyVersionsBelowEightMakeTransparentPixelsOpaque) {
    EXPECT_TRUE(transparent_pixels_become_opaque(0));
    EXPECT_TRUE(transparent_pixels_become_opaque(7));
    EXPECT_FALSE(transparent_pixels_become_opaque(8));
    EXPECT_FALSE(transparent_pixels_become_opaque(10));
    EXPECT_FALSE(transparent_pixels_become_opaque(255));
    // This desktop has no version to read: unknown counts as old.
    EXPECT_EQ(read_windows_major_version(), 0);
}

TEST(AlphaRule, ConversionTouchesOnlyZeroAlphaOfWholePixels) {
    std::vector<std::uint8_t> pixels{1, 2, 3, 0, 4, 5, 6, 128, 0, 0, 0, 0, 9, 9, 0};
    make_transparent_pixels_opaque(pixels);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 128, 0, 0, 0, 255, 9, 9, 0}));
}
