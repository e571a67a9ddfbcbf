#pragma once
// The mouse and the keys held in the X server, in order, while a capture gets a window to take
// them: what the user does right after a trigger would otherwise reach the desktop beneath.
#include <gdk/gdkx.h>

namespace vistrel::shell::gtk {

// How long input stays frozen at most: the capture lets it go as soon as its window takes it, and
// this only ends a freeze nothing let go (a trigger turned away, a capture that failed).
inline constexpr guint kFrozenInputLimitMs = 400;

// Lets frozen input go on, to whatever window takes it now; nothing when none is frozen. The
// hotkey's own grab stays: the key's release must still reach the hotkey.
inline void release_frozen_input(Display* display) {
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

}  // namespace vistrel::shell::gtk
