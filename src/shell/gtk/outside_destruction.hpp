#pragma once
// Another client may destroy one of the program's windows outright (XDestroyWindow). Until the
// program hears of it, GTK and WebKit go on drawing into it and asking about it, and GDK ends the
// process on the first X error that no error trap covers. One trap that is never popped covers
// every request of the program: such errors are ignored, while the traps GTK pushes around its
// own requests still get their errors first.

namespace vistrel::shell::gtk {

// Once, on the main thread, after GTK is initialised.
void survive_windows_destroyed_from_outside();

}  // namespace vistrel::shell::gtk
