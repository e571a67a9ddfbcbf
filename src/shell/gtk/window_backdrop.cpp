#include "shell/gtk/window_backdrop.hpp"

#include <cstring>

#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace vistrel::shell::gtk {
namespace {

// RGBA bytes to cairo's RGB24, a native-endian 0x00RRGGBB word per pixel.
void to_rgb24(const std::uint8_t* rgba, std::size_t pixels, std::uint32_t* out) {
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4)
        out[i] = std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
}

}  // namespace

BackdropImage::BackdropImage(const RgbaPixels& still)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(still.width),
                                          static_cast<int>(still.height))) {
    const std::size_t pixels = std::size_t{still.width} * still.height;
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS || still.bytes.size() < pixels * 4) return;
    const int stride = cairo_image_surface_get_stride(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    if (stride == static_cast<int>(still.width) * 4) {
        to_rgb24(still.bytes.data(), pixels, reinterpret_cast<std::uint32_t*>(data));
    } else {
        for (std::uint32_t row = 0; row < still.height; ++row)
            to_rgb24(still.bytes.data() + std::size_t{row} * still.width * 4, still.width,
                     reinterpret_cast<std::uint32_t*>(data + std::size_t{row} * stride));
    }
    cairo_surface_mark_dirty(surface_);
}

BackdropImage::~BackdropImage() { cairo_surface_destroy(surface_); }

WindowBackdrop::WindowBackdrop(GdkWindow* window, const BackdropImage& image, double dim) {
    const int scale = gdk_window_get_scale_factor(window);
    const int width = cairo_image_surface_get_width(image.surface());
    const int height = cairo_image_surface_get_height(image.surface());
    // A pixmap on the X server: uploaded once here, copied there on every redraw.
    // Of the window's own depth, as an X background must be.
    surface_ = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR_ALPHA, width / scale, height / scale);
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, dim);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void WindowBackdrop::install(GdkWindow* window) const {
    if (cairo_surface_get_type(surface_) != CAIRO_SURFACE_TYPE_XLIB) return;
    cairo_surface_flush(surface_);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XSetWindowBackgroundPixmap(display, GDK_WINDOW_XID(window), cairo_xlib_surface_get_drawable(surface_));
    XClearWindow(display, GDK_WINDOW_XID(window));  // nothing happens while unmapped
    XFlush(display);
}

void WindowBackdrop::uninstall(GdkWindow* window) {
    XSetWindowBackgroundPixmap(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), None);
}

WindowBackdrop::~WindowBackdrop() { cairo_surface_destroy(surface_); }

void WindowBackdrop::paint_beneath(cairo_t* cr) const {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace vistrel::shell::gtk
