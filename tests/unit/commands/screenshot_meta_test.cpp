#include <gtest/gtest.h>

#include "commands/screenshot_meta.hpp"

using namespace vistrel::commands;

TEST(ScreenshotMetaJson, CompactKeysInOrderAndFloatsInShortestForm) {
    const struct {
        ScreenshotMeta meta;
        const char* json;
    } cases[] = {
        {{2560, 1440, 1.0, 1440.0, 0.0},
         R"({"width":2560,"height":1440,"scale_factor":1.0,"safe_bottom":1440.0,"safe_top":0.0})"},
        {{2880, 1620, 1.5, 1620.0, 0.0},
         R"({"width":2880,"height":1620,"scale_factor":1.5,"safe_bottom":1620.0,"safe_top":0.0})"},
        {{1920, 1080, static_cast<double>(1.1f), 1080.0, 0.0},
         R"({"width":1920,"height":1080,"scale_factor":1.100000023841858,"safe_bottom":1080.0,"safe_top":0.0})"},
        {{4294967295u, 0, 0.75, 0.0, 0.0},
         R"({"width":4294967295,"height":0,"scale_factor":0.75,"safe_bottom":0.0,"safe_top":0.0})"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_json(c.meta).dump(), c.json);
}
