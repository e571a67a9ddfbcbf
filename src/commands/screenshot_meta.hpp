#pragma once
// What an overlay page needs to draw one monitor's capture, and the event that carries it.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace vistrel::commands {

struct ScreenshotMeta {
    std::uint32_t width = 0;   // pixels, the PNG's width
    std::uint32_t height = 0;  // pixels, the PNG's height
    double scale_factor = 1.0;
    double safe_bottom = 0.0;  // the monitor's height
    double safe_top = 0.0;
    bool operator==(const ScreenshotMeta&) const = default;
};

inline constexpr const char* kScreenshotMetaEvent = "screenshot-meta";

// The five keys in declared order; floats dump in shortest round-trip form ("1440.0").
nlohmann::ordered_json to_json(const ScreenshotMeta& meta);

// Sends `screenshot-meta` to the pages of the window `label` and to no other page.
Result<void> emit_screenshot_meta(const shell::AppHandle& app, const std::string& label, const ScreenshotMeta& meta);

}  // namespace vistrel::commands
