#pragma once
// Notification services may read a body as markup; the program's bodies are plain text, and
// parts of them come from outside (a version text the service sent), so none may be taken as a
// tag or an entity.
#include <string>
#include <string_view>

namespace vistrel::shell::desktop {

// `text` with the markup characters (and the control characters markup cannot carry) escaped.
std::string plain_text_body(std::string_view text);

}  // namespace vistrel::shell::desktop
