#include "shell/gtk/unmanaged_focus.hpp"

#include <gdk/gdkx.h>

namespace vistrel::shell::gtk {
namespace {

// The user's window that had the focus before one of the program's took it; None for none.
Window focus_before = None;

Window focused(Display* display) {
    Window window = None;
    int revert_to = 0;
    XGetInputFocus(display, &window, &revert_to);
    return window;
}

}  // namespace

void take_focus(GdkWindow* window) {
    GdkDisplay* display = gdk_window_get_display(window);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window current = focused(xdisplay);
    // From one of the program's windows to another, the user's window stays the one to go back to.
    if (current == None || current == PointerRoot || !gdk_x11_window_lookup_for_display(display, current))
        focus_before = current == PointerRoot ? None : current;
    gdk_window_raise(window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(xdisplay, GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
}

void give_back_focus(GdkWindow* window) {
    GdkDisplay* display = gdk_window_get_display(window);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    if (focused(xdisplay) != GDK_WINDOW_XID(window) || focus_before == None) return;
    // It may have closed meanwhile: then the focus falls to the root, as it would have.
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(xdisplay, focus_before, RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
    focus_before = None;
}

}  // namespace vistrel::shell::gtk
