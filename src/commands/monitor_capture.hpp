#pragma once
// Every monitor's picture as a PNG file, in the monitor list's order.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/overlay_window.hpp"
#include "commands/screenshot_meta.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace vistrel::commands {

// One captured monitor, kept only while its capture is handed to the overlays.
struct MonitorCapture {
    std::string label;  // its overlay window's label
    shell::Bytes png;
    double scale_factor = 1.0;  // the monitor's 32-bit factor, widened exactly
    double safe_bottom = 0.0;   // the monitor's height
    double safe_top = 0.0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;  // pixels, also the PNG's size
    std::uint32_t height = 0;
};

ScreenshotMeta meta_of(const MonitorCapture& capture);
PreloadEntry overlay_entry_of(const MonitorCapture& capture);

// Lists the monitors and captures each one; the first failure ends it with its reason
// ("Nenhum monitor detectado" without monitors).
Result<std::vector<MonitorCapture>> capture_all_monitors(const shell::AppHandle& app);

}  // namespace vistrel::commands
