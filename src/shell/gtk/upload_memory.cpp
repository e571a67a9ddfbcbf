/*
 * Makes a throwaway 1x1 xlib surface and a 64x64 image from it, then releases both, so cairo
 * checks its upload pools again after the server has caught up.
 */
#include "shell/gtk/upload_memory.hpp"

#include <X11/Xlib.h>
#include <cairo-xlib.h>

namespace vistrel::shell::gtk {

void release_idle_upload_memory(Display* display) {
    // The X server first handles every earlier request, so images still on their way count as
    // finished by the time cairo looks.
    XSync(display, False);
    Screen* screen = DefaultScreenOfDisplay(display);
    const Pixmap pixmap = XCreatePixmap(display, RootWindowOfScreen(screen), 1, 1,
                                        static_cast<unsigned>(DefaultDepthOfScreen(screen)));
    cairo_surface_t* target = cairo_xlib_surface_create(display, pixmap, DefaultVisualOfScreen(screen), 1, 1);
    // Large enough for cairo to take it from shared memory.
    cairo_surface_destroy(cairo_surface_create_similar_image(target, CAIRO_FORMAT_ARGB32, 64, 64));
    cairo_surface_destroy(target);
    XFreePixmap(display, pixmap);
}

}  // namespace vistrel::shell::gtk
