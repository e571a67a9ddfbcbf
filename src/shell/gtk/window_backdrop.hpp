#pragma once
// A still picture shown beneath a window's web view, so that a capture is on the screen before
// its page has decoded and drawn it. It lives in a pixmap on the X server: uploaded once, it is
// the X window's own background (shown by the server the moment the window maps) and is copied
// within the server on every redraw. Nothing of it stays in this process.
#include <cstdint>
#include <vector>

#include "shell/types.hpp"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _GdkWindow GdkWindow;
typedef struct _GdkScreen GdkScreen;
typedef struct _XDisplay Display;

namespace vistrel::shell::gtk {

// Where the picture's pixels go in a 32-bit pixel of the window's visual.
struct PixelShifts {
    int red = 16;
    int green = 8;
    int blue = 0;
};

// The picture darkened by `dim` (0: as it is, 1: black), in the window's pixel format and in
// memory the X server can read straight away when it shares memory with us. Any thread.
class BackdropImage {
public:
    BackdropImage(const RgbaPixels& still, double dim, PixelShifts shifts);
    ~BackdropImage();
    BackdropImage(const BackdropImage&) = delete;
    BackdropImage& operator=(const BackdropImage&) = delete;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t* pixels() const { return pixels_; }
    // The shared-memory segment holding the pixels, or -1 when they are in ordinary memory.
    int segment() const { return segment_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    int segment_ = -1;
    std::uint32_t* pixels_ = nullptr;
    std::vector<std::uint32_t> heap_;  // when there is no shared memory
};

// Main thread only.
class WindowBackdrop {
public:
    // The pixel layout the screen's transparent windows need from a BackdropImage.
    static PixelShifts shifts_for(GdkScreen* screen);

    WindowBackdrop(GdkWindow* window, const BackdropImage& image);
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

private:
    Display* display_;
    unsigned long pixmap_;
    cairo_surface_t* surface_;
};

}  // namespace vistrel::shell::gtk
