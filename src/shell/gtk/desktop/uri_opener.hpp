#pragma once
#include <memory>
#include <string>
#include <vector>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

// Opens a URI with the desktop's default handler for its scheme, on the calling thread. The handler
// runs without the environment variables named in `left_out`.
std::unique_ptr<Opener> make_uri_opener(std::vector<std::string> left_out = {});

}  // namespace vistrel::shell::desktop
