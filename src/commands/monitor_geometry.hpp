#pragma once
// Where a monitor lies on the desktop, how large it is and how it is scaled: what its capture,
// its overlay window and its page's meta all describe.
#include <cstdint>

#include "shell/types.hpp"

namespace vistrel::commands {

struct MonitorGeometry {
    std::int32_t x = 0;  // top-left corner, desktop pixels
    std::int32_t y = 0;
    std::uint32_t width = 0;  // pixels of the current mode
    std::uint32_t height = 0;
    double scale_factor = 1.0;  // the monitor's 32-bit factor, widened exactly (1.1f stays 1.100000023841858)
    bool operator==(const MonitorGeometry&) const = default;
};

inline MonitorGeometry geometry_of(const shell::MonitorRecord& monitor) {
    return {.x = monitor.x,
            .y = monitor.y,
            .width = monitor.width,
            .height = monitor.height,
            .scale_factor = static_cast<double>(monitor.scale_factor)};
}

}  // namespace vistrel::commands
