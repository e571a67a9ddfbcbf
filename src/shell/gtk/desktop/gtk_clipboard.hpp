#pragma once
#include <memory>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// The CLIPBOARD selection, held by this program until another one takes it. Text is offered
// in GTK's text formats; an image as PNG and the other formats GTK derives from it.
std::unique_ptr<Clipboard> make_gtk_clipboard(EventLoop& loop);

}  // namespace vistrel::shell::desktop
