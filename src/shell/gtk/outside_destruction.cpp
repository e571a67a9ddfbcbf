#include "shell/gtk/outside_destruction.hpp"

#include <gdk/gdkx.h>

namespace vistrel::shell::gtk {

// Pushes one X error trap on an X11 default display; on any other display, or none, does nothing.
void survive_windows_destroyed_from_outside() {
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) gdk_x11_display_error_trap_push(display);
}

}  // namespace vistrel::shell::gtk
