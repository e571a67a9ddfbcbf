#pragma once
// A picture in one of the X server's own pixel formats, ready to be sent into a pixmap of its
// depth, where the server itself can draw with it.
#include <cstdint>

#include "shell/gtk/pixel_layout.hpp"

typedef struct _XDisplay Display;
typedef struct _XGC* GC;

namespace vistrel::shell::gtk {

class ServerPicture {
public:
    virtual ~ServerPicture() = default;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    virtual int depth() const = 0;
    // Where each colour lies in a pixel (no alpha: every pixel is opaque).
    virtual PixelLayout layout() const = 0;
    // Sends it into `target`, a pixmap of its depth on `display`, at the origin. False when it
    // could not be sent.
    virtual bool put(Display* display, unsigned long target, GC gc) const = 0;
};

}  // namespace vistrel::shell::gtk
