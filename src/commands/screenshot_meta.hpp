#pragma once
// What an overlay page needs to draw one monitor's capture, and the event that carries it.
#include <string>

#include <nlohmann/json.hpp>

#include "commands/monitor_geometry.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace vistrel::commands {

struct ScreenshotMeta {
    MonitorGeometry geometry;  // its size is the PNG's; the page is sent no position
    double safe_bottom = 0.0;  // the monitor's height
    double safe_top = 0.0;
    bool operator==(const ScreenshotMeta&) const = default;
};

// The meta of a monitor's capture: the whole monitor is safe for the page's bars.
ScreenshotMeta screenshot_meta_of(const MonitorGeometry& geometry);

inline constexpr const char* kScreenshotMetaEvent = "screenshot-meta";

// width, height, scale_factor, safe_bottom, safe_top in this order; floats dump in shortest
// round-trip form ("1440.0").
nlohmann::ordered_json to_json(const ScreenshotMeta& meta);

// Sends `screenshot-meta` to the pages of the window `label` and to no other page.
Result<void> emit_screenshot_meta(const shell::AppHandle& app, const std::string& label, const ScreenshotMeta& meta);

}  // namespace vistrel::commands
