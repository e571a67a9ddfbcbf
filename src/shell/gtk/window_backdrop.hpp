#pragma once
// A still picture drawn beneath a window's web view, so that a capture is on the screen before
// its page has decoded and drawn it. Kept server-side: a redraw copies it within the X server.
#include <memory>

#include "shell/types.hpp"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _GdkWindow GdkWindow;

namespace vistrel::shell::gtk {

// The picture in the screen's own pixel order, ready to upload; made on any thread.
class BackdropImage {
public:
    explicit BackdropImage(const RgbaPixels& still);
    ~BackdropImage();
    BackdropImage(const BackdropImage&) = delete;
    BackdropImage& operator=(const BackdropImage&) = delete;

    cairo_surface_t* surface() const { return surface_; }

private:
    cairo_surface_t* surface_;
};

// Main thread only.
class WindowBackdrop {
public:
    // Uploads `image` darkened by `dim` (0: as it is, 1: black).
    WindowBackdrop(GdkWindow* window, const BackdropImage& image, double dim);
    ~WindowBackdrop();
    WindowBackdrop(const WindowBackdrop&) = delete;
    WindowBackdrop& operator=(const WindowBackdrop&) = delete;

    // Puts the picture beneath what `cr` already holds: it shows where that is transparent.
    void paint_beneath(cairo_t* cr) const;
    // Makes the picture the X window's own background, so the X server shows it the moment
    // the window is mapped or cleared, without waiting for the toolkit's drawing cycle (a newly
    // mapped web view holds that cycle up until its page has rendered a frame).
    void install(GdkWindow* window) const;
    // Back to no background of the X server's own.
    static void uninstall(GdkWindow* window);

private:
    cairo_surface_t* surface_;
};

}  // namespace vistrel::shell::gtk
