/*
 * Builds the meta an overlay page needs for one monitor, serialises it with keys in a fixed order,
 * and sends it as screenshot-meta to a single window's pages.
 */
#include "commands/screenshot_meta.hpp"

namespace vistrel::commands {

ScreenshotMeta screenshot_meta_of(const MonitorGeometry& geometry) {
    // For a 1920x1080 monitor this gives safe_bottom 1080.0 and safe_top 0.0, so no band is
    // reserved at either edge.
    return {.geometry = geometry, .safe_bottom = static_cast<double>(geometry.height), .safe_top = 0.0};
}

nlohmann::ordered_json to_json(const ScreenshotMeta& meta) {
    nlohmann::ordered_json json;
    json["width"] = meta.geometry.width;
    json["height"] = meta.geometry.height;
    json["scale_factor"] = meta.geometry.scale_factor;
    json["safe_bottom"] = meta.safe_bottom;
    json["safe_top"] = meta.safe_top;
    return json;
}

Result<void> emit_screenshot_meta(const shell::AppHandle& app, const std::string& label, const ScreenshotMeta& meta) {
    return app.windows().emit_event_to_window(label, kScreenshotMetaEvent, shell::Json(to_json(meta)));
}

}  // namespace vistrel::commands
