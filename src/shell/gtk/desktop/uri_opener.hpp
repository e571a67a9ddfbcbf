#pragma once
#include <memory>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// Opens a URI with the desktop's default handler for its scheme, on the calling thread.
std::unique_ptr<Opener> make_uri_opener();

}  // namespace vistrel::shell::desktop
