#pragma once
// The keyboard focus of a window that no window manager manages (override-redirect). Nobody
// hands it the focus, so it takes it itself; and when it lets go, the focus goes back to the
// window that had it, which the window manager still counts as the active one (left to fall to
// the root, the focus would stay nowhere until the user picked another window). Main thread only.

typedef struct _GdkWindow GdkWindow;

namespace vistrel::shell::gtk {

// To the front with the keyboard focus; `window` must be mapped.
void take_focus(GdkWindow* window);
// Where `window` has the focus, back to the window that had it before the program's windows took it.
void give_back_focus(GdkWindow* window);

}  // namespace vistrel::shell::gtk
