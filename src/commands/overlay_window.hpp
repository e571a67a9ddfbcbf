#pragma once
// One monitor's overlay window: a full-screen, transparent, click-through web view that shows
// that monitor's capture.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/monitor_geometry.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"
#include "shell/window_builder.hpp"

namespace vistrel::commands {

inline constexpr const char* kOverlayPage = "windows/overlay.html";

// Where and how large one monitor's overlay is.
struct PreloadEntry {
    std::string label;
    MonitorGeometry geometry;
};

// "overlay-" followed by the monitor's index in the monitor list.
std::string overlay_label(std::size_t monitor_index);
bool is_overlay_label(std::string_view label);

std::vector<PreloadEntry> preload_entries(const std::vector<shell::MonitorRecord>& monitors);

// The monitor's place and size in logical units: pixels divided by the factor when it exceeds 1.0.
shell::WindowBuilder overlay_window_builder(const PreloadEntry& entry);

// Builds the window on the main thread, then turns mouse pass-through on (a failure of
// that switch is ignored). Fails with the shell's text, e.g. when the label is in use.
Result<void> create_overlay_window(const shell::AppHandle& app, const PreloadEntry& entry);

// The overlay page's dim layer over the whole capture, as its first frame shows it.
inline constexpr double kOverlayDim = 0.45;

// Captures the monitor and puts the capture, dimmed as the page will show it, beneath the
// overlay's page at once, so the capture is on the screen while the page still fetches, decodes
// and draws it. The window takes the mouse and the focus with it: what is on the screen is the
// capture, so a click must not reach the desktop below and Escape must end the capture (the page
// handles it in every state once it listens). A listening page paints the dim and the selection
// over it itself, before its picture is decoded, and once its dim is on the screen has the capture
// shown as it is (overlay_dimmed). For a page that does not listen yet, give `early_escape`: the
// window holds its keys until release_window_keys, and Escape runs it.
// When the shell cannot show it, a plain capture, shown by the page alone.
Result<shell::RgbaPixels> capture_beneath_page(const shell::AppHandle& app, const std::string& label,
                                               const shell::MonitorRecord& monitor,
                                               std::function<void()> early_escape);

// Takes those captures away again when the capture fails after all; clicks and keys pass again.
void clear_captures_beneath_overlays(const shell::AppHandle& app, const std::vector<std::string>& labels);

// Asks each window that still exists to close; outcomes are not looked at.
void close_open_windows(const shell::AppHandle& app, const std::vector<std::string>& labels);

}  // namespace vistrel::commands
