#include "shell/gtk/window_backdrop.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <bit>
#include <cmath>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace vistrel::shell::gtk {
namespace {

// One pass over the pixels: RGBA bytes to opaque window pixels, darkened.
void convert(const std::uint8_t* rgba, std::size_t count, double dim, PixelShifts shifts, std::uint32_t* out) {
    std::array<std::uint32_t, 256> level{};
    for (std::uint32_t v = 0; v < 256; ++v) level[v] = static_cast<std::uint32_t>(std::lround(v * (1.0 - dim)));
    for (std::size_t i = 0; i < count; ++i, rgba += 4)
        out[i] = 0xFF000000u | level[rgba[0]] << shifts.red | level[rgba[1]] << shifts.green |
                 level[rgba[2]] << shifts.blue;
}

int shift_of(unsigned long mask) { return mask ? std::countr_zero(mask) : 0; }

// Sends the image through shared memory; false when the server cannot take it that way.
bool put_shared(Display* display, Visual* visual, int depth, Pixmap pixmap, GC gc, const BackdropImage& image) {
    if (image.segment() < 0 || !XShmQueryExtension(display)) return false;
    XShmSegmentInfo info{};
    info.shmid = image.segment();
    info.shmaddr = reinterpret_cast<char*>(image.pixels());
    info.readOnly = True;
    XImage* shared = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, info.shmaddr, &info,
                                     image.width(), image.height());
    if (!shared) return false;
    GdkDisplay* gdk_display = gdk_x11_lookup_xdisplay(display);
    gdk_x11_display_error_trap_push(gdk_display);
    bool sent = XShmAttach(display, &info);
    if (sent) {
        XShmPutImage(display, pixmap, gc, shared, 0, 0, 0, 0, image.width(), image.height(), False);
        XShmDetach(display, &info);
    }
    XSync(display, False);  // the server is done with the memory before its owner lets it go
    sent = gdk_x11_display_error_trap_pop(gdk_display) == 0 && sent;
    shared->data = nullptr;
    XDestroyImage(shared);
    return sent;
}

void put_plain(Display* display, Visual* visual, int depth, Pixmap pixmap, GC gc, const BackdropImage& image) {
    XImage* plain = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(image.pixels()), image.width(), image.height(), 32, 0);
    if (!plain) return;
    plain->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(display, pixmap, gc, plain, 0, 0, 0, 0, image.width(), image.height());
    plain->data = nullptr;
    XDestroyImage(plain);
}

}  // namespace

BackdropImage::BackdropImage(const RgbaPixels& still, double dim, PixelShifts shifts)
    : width_(still.width), height_(still.height) {
    const std::size_t count = std::size_t{width_} * height_;
    if (still.bytes.size() < count * 4) {
        width_ = height_ = 0;
        return;
    }
    segment_ = shmget(IPC_PRIVATE, count * 4, IPC_CREAT | 0600);
    if (segment_ >= 0) {
        void* address = shmat(segment_, nullptr, 0);
        // Marked for removal at once: it goes when the last side detaches.
        shmctl(segment_, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            segment_ = -1;
        else
            pixels_ = static_cast<std::uint32_t*>(address);
    }
    if (!pixels_) {
        heap_.resize(count);
        pixels_ = heap_.data();
    }
    convert(still.bytes.data(), count, dim, shifts, pixels_);
}

BackdropImage::~BackdropImage() {
    if (segment_ >= 0) shmdt(pixels_);
}

PixelShifts WindowBackdrop::shifts_for(GdkScreen* screen) {
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    const Visual* visual = GDK_VISUAL_XVISUAL(rgba ? rgba : gdk_screen_get_system_visual(screen));
    return {shift_of(visual->red_mask), shift_of(visual->green_mask), shift_of(visual->blue_mask)};
}

WindowBackdrop::WindowBackdrop(GdkWindow* window, const BackdropImage& image)
    : display_(GDK_WINDOW_XDISPLAY(window)) {
    GdkVisual* gdk_visual = gdk_window_get_visual(window);
    Visual* visual = GDK_VISUAL_XVISUAL(gdk_visual);
    const int depth = gdk_visual_get_depth(gdk_visual);
    const unsigned width = image.width() ? image.width() : 1;
    const unsigned height = image.height() ? image.height() : 1;
    pixmap_ = XCreatePixmap(display_, GDK_WINDOW_XID(window), width, height, static_cast<unsigned>(depth));
    GC gc = XCreateGC(display_, pixmap_, 0, nullptr);
    if (image.pixels() && !put_shared(display_, visual, depth, pixmap_, gc, image))
        put_plain(display_, visual, depth, pixmap_, gc, image);
    XFreeGC(display_, gc);
    surface_ = cairo_xlib_surface_create(display_, pixmap_, visual, static_cast<int>(width), static_cast<int>(height));
    const int scale = gdk_window_get_scale_factor(window);
    cairo_surface_set_device_scale(surface_, scale, scale);
}

WindowBackdrop::~WindowBackdrop() {
    cairo_surface_destroy(surface_);
    XFreePixmap(display_, pixmap_);
}

void WindowBackdrop::paint_beneath(cairo_t* cr) const {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void WindowBackdrop::install(GdkWindow* window) const {
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XSetWindowBackgroundPixmap(display, GDK_WINDOW_XID(window), pixmap_);
    XClearWindow(display, GDK_WINDOW_XID(window));  // nothing happens while unmapped
    XFlush(display);
}

void WindowBackdrop::uninstall(GdkWindow* window) {
    XSetWindowBackgroundPixmap(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), None);
}

}  // namespace vistrel::shell::gtk
