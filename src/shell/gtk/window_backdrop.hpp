#pragma once
// A still picture shown beneath a window's web view: a capture, on the screen before its page
// has decoded and drawn it, or what the screen showed where a window goes that cannot be
// transparent. It lives in a pixmap on the X server: sent there in the server's own pixel format
// and darkened by the server itself, or copied there from the screen, it can be the X window's
// own background (shown by the server the moment the window maps) and is copied within the
// server on every redraw. Nothing of it stays in this process.
#include <cstdint>
#include <memory>
#include <optional>

#include <X11/extensions/Xrender.h>

#include "shell/gtk/server_picture.hpp"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _GdkWindow GdkWindow;
typedef struct _GdkVisual GdkVisual;

namespace vistrel::shell::gtk {

// Main thread only.
class WindowBackdrop {
public:
    // `picture` beneath a layer of black of opacity `dim` (0: as it is, 1: black); nothing when
    // the server cannot draw it.
    static std::unique_ptr<WindowBackdrop> make(GdkWindow* window, const ServerPicture& picture, double dim);
    // What the screen of `window` shows now in the area at `x`, `y` (in the toolkit's units).
    static std::unique_ptr<WindowBackdrop> copy_screen(GdkWindow* window, int x, int y, int width, int height);
    ~WindowBackdrop();
    WindowBackdrop(const WindowBackdrop&) = delete;
    WindowBackdrop& operator=(const WindowBackdrop&) = delete;

    // Puts the picture beneath what `cr` already holds: it shows where that is transparent.
    void paint_beneath(cairo_t* cr) const;
    // Makes the picture the X window's own background, so the X server shows it the moment the
    // window is mapped or cleared, without waiting for the toolkit's drawing cycle (a newly
    // mapped web view holds that cycle up until its page has rendered a frame).
    void install(GdkWindow* window) const;
    // Back to no background of the X server's own.
    static void uninstall(GdkWindow* window);
    // The picture of `make` without its dim from now on, for the next redraw of the window: the
    // page paints the dim itself. Nothing for a picture made without one.
    void undim();

private:
    // Takes `pixmap`, drawn for `visual`.
    WindowBackdrop(Display* display, unsigned long pixmap, GdkVisual* visual, int width, int height, int scale);

    Display* display_;
    unsigned long pixmap_;
    cairo_surface_t* surface_;
    // The picture as sent, kept on the server until undim draws it again without the dim.
    struct Undimmed {
        unsigned long pixmap;
        XRenderPictFormat* source_format;
        XRenderPictFormat* target_format;
        unsigned width;
        unsigned height;
    };
    std::optional<Undimmed> undimmed_;
};

}  // namespace vistrel::shell::gtk
