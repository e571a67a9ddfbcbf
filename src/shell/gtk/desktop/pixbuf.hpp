#pragma once
// RGBA pixels of the shell as a GdkPixbuf (straight alpha, a copy of the bytes).
#include <memory>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "common/result.hpp"
#include "shell/types.hpp"

namespace vistrel::shell::desktop {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Refused when the size is zero or does not match the byte count.
Result<PixbufPtr> pixbuf_from_rgba(const RgbaPixels& image);

}  // namespace vistrel::shell::desktop
