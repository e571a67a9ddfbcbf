#pragma once
// The mouse and the keys held in the X server, in order, while a capture gets a window to take
// them: what the user does right after a trigger would otherwise reach the desktop beneath.
#include <gdk/gdkx.h>

namespace vistrel::shell::gtk {

// How long input stays frozen at most: the capture lets it go as soon as its window takes it, and
// this only ends a freeze nothing let go (a trigger turned away, a capture that failed).
inline constexpr guint kFrozenInputLimitMs = 400;

// Whether freeze_input's grabs are held (main thread only). A hotkey's own grab is not let go:
// the key's release must still reach the hotkey.
inline bool frozen_by_grabs = false;

// Lets frozen input go on, to whatever window takes it now; nothing when none is frozen.
inline void release_frozen_input(Display* display) {
    if (frozen_by_grabs) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        frozen_by_grabs = false;
    }
    XAllowEvents(display, AsyncPointer, CurrentTime);
    XAllowEvents(display, AsyncKeyboard, CurrentTime);
    XFlush(display);
}

inline gboolean release_frozen_input_now(gpointer display) {
    release_frozen_input(static_cast<Display*>(display));
    return G_SOURCE_REMOVE;
}

// Ends a freeze after the limit, however it began.
inline void limit_frozen_input(Display* display) {
    g_timeout_add(kFrozenInputLimitMs, release_frozen_input_now, display);
}

// Freezes the mouse and the keys from now on (the server has taken the freeze when this returns),
// for a trigger that comes from outside the X server. Nothing without an X display.
inline void freeze_input() {
    GdkDisplay* shown = gdk_display_get_default();
    if (!shown || !GDK_IS_X11_DISPLAY(shown)) return;
    Display* display = gdk_x11_display_get_xdisplay(shown);
    const Window root = DefaultRootWindow(display);
    XGrabPointer(display, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeSync,
                 GrabModeSync, None, None, CurrentTime);
    XGrabKeyboard(display, root, False, GrabModeSync, GrabModeSync, CurrentTime);
    XSync(display, False);
    frozen_by_grabs = true;
    limit_frozen_input(display);
}

}  // namespace vistrel::shell::gtk
