#pragma once
// Monitors are measured in device pixels; windows are placed and sized in the desktop's logical
// units, which a scaled desktop makes larger than a pixel.

namespace vistrel::commands {

// Device pixels per logical unit for a monitor's scale factor: the factor when it exceeds 1.0,
// else 1.0 (also when it is not a number).
inline double pixels_per_unit(double scale_factor) { return scale_factor > 1.0 ? scale_factor : 1.0; }

}  // namespace vistrel::commands
