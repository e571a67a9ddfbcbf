#pragma once
// Every monitor's picture as a PNG file, in the monitor list's order.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/monitor_geometry.hpp"
#include "commands/overlay_window.hpp"
#include "commands/screenshot_meta.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace vistrel::commands {

// One captured monitor, kept only while its capture is handed to the overlays.
struct MonitorCapture {
    std::string label;  // its overlay window's label
    shell::Bytes png;
    MonitorGeometry geometry;  // its size is also the PNG's
};

ScreenshotMeta meta_of(const MonitorCapture& capture);
PreloadEntry overlay_entry_of(const MonitorCapture& capture);

// Lists the monitors and captures each one, for capture number `session`; the first failure ends
// it with its reason ("Nenhum monitor detectado" without monitors).
Result<std::vector<MonitorCapture>> capture_all_monitors(const shell::AppHandle& app, std::uint64_t session);

}  // namespace vistrel::commands
