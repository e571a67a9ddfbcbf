#pragma once
// Copies an area of the root window into RGBA pixels: MIT-SHM when the server offers it,
// a plain image request otherwise.
//
// A failed shared-memory attach raises an X error; GDK's handler ignores errors of connections
// it did not open, so the failure shows as a failed copy and the plain request is used.
#include <cstdint>

#include "common/result.hpp"
#include "shell/types.hpp"

typedef struct _XDisplay Display;

namespace vistrel::shell::gtk {

Result<RgbaPixels> capture_root_area(Display* display, std::int32_t x, std::int32_t y, std::uint32_t width,
                                     std::uint32_t height);

}  // namespace vistrel::shell::gtk
