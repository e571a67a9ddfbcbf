#pragma once
// The capture state shared by every thread of the program: one instance for the whole run.
//
// Each member has its own lock and every access holds it for that access alone. Two are
// held together in two places only: when a capture stores its images, `screenshots` first,
// then `screenshot_metas`; and when a capture task that leaves early gives `capturing` back,
// `session` first, then `capturing`.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/guarded.hpp"
#include "commands/monitor_geometry.hpp"
#include "commands/screenshot_meta.hpp"
#include "shell/types.hpp"

namespace vistrel::commands {

// Which capture is the current one and which of its overlays have shown it. Every reset
// advances the number, so a check made for one capture never ends a later one.
struct CaptureSession {
    std::uint64_t number = 0;
    std::set<std::string> shown;  // labels whose page called show_overlay
};

struct AppState {
    // Each overlay label's PNG file of the current capture.
    Guarded<std::map<std::string, shell::Bytes>> screenshots;
    // Each overlay label's meta of the current capture.
    Guarded<std::map<std::string, ScreenshotMeta>> screenshot_metas;
    // Labels of the overlay windows believed open, in insertion order (may repeat).
    Guarded<std::vector<std::string>> overlay_labels;
    // The monitor each overlay window was last made for, by label.
    Guarded<std::map<std::string, MonitorGeometry>> overlay_geometries;
    // Labels whose page reported ready since the set was last cleared.
    Guarded<std::set<std::string>> ready_overlays;
    // True while a capture is under way.
    Guarded<bool> capturing;
    Guarded<CaptureSession> session;
};

// A copy of one map entry taken under the map's lock; the entry stays.
template <typename V>
std::optional<V> copy_entry(Guarded<std::map<std::string, V>>& member, const std::string& label) {
    return member.with([&](const std::map<std::string, V>& entries) -> std::optional<V> {
        const auto found = entries.find(label);
        if (found == entries.end()) return std::nullopt;
        return found->second;
    });
}

// Appends `label` to overlay_labels' list unless it is there already.
inline void record_once(std::vector<std::string>& labels, const std::string& label) {
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
}

}  // namespace vistrel::commands
