#pragma once
// Cairo sends large images to the X server through pools of shared memory, each eight times the
// image it was made for, and frees a pool only when one of its images is released after the
// server has finished with it. The last image a window sends is usually still on its way when
// released, so after a full-screen capture a pool of 256 MiB at 3840x2160, a third of it
// resident, would stay until the next capture. Main thread.
typedef struct _XDisplay Display;

namespace vistrel::shell::gtk {

// Frees the pools no image uses any more: the server is made to catch up, then a small image is
// made and released, which lets cairo look at its pools again.
void release_idle_upload_memory(Display* display);

}  // namespace vistrel::shell::gtk
