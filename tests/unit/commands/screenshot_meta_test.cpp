/*
 * Checks the exact text to_json gives a screenshot's metadata. The keys appear in a fixed order,
 * position is left out, and whole doubles keep their .0.
 */
#include <gtest/gtest.h>

#include "commands/screenshot_meta.hpp"

using namespace vistrel::commands;

TEST(ScreenshotMetaJson, CompactKeysInOrderAndFloatsInShortestForm) {
    const struct {
        ScreenshotMeta meta;
        const char* json;
    } cases[] = {
        {{.geometry = {.width = 2560, .height = 1440, .scale_factor = 1.0}, .safe_bottom = 1440.0, .safe_top = 0.0},
         R"({"width":2560,"height":1440,"scale_factor":1.0,"safe_bottom":1440.0,"safe_top":0.0})"},
        // The page is sent no position.
        {{.geometry = {.x = -2880, .y = 200, .width = 2880, .height = 1620, .scale_factor = 1.5},
          .safe_bottom = 1620.0,
          .safe_top = 0.0},
         R"({"width":2880,"height":1620,"scale_factor":1.5,"safe_bottom":1620.0,"safe_top":0.0})"},
        {{.geometry = {.width = 1920, .height = 1080, .scale_factor = static_cast<double>(1.1f)},
          .safe_bottom = 1080.0,
          .safe_top = 0.0},
         R"({"width":1920,"height":1080,"scale_factor":1.100000023841858,"safe_bottom":1080.0,"safe_top":0.0})"},
        {{.geometry = {.width = 4294967295u, .height = 0, .scale_factor = 0.75}, .safe_bottom = 0.0, .safe_top = 0.0},
         R"({"width":4294967295,"height":0,"scale_factor":0.75,"safe_bottom":0.0,"safe_top":0.0})"},
    };
    // A float 1.1 widened to double prints as 1.100000023841858, and the largest 32-bit width
    // stays an unsigned integer.
    for (const auto& c : cases) EXPECT_EQ(to_json(c.meta).dump(), c.json);
}
