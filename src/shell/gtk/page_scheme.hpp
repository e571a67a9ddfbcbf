#pragma once
// The page scheme: every page and everything it loads, answered from the program's page table.
#include <functional>
#include <string>

#include "shell/types.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace vistrel::shell::gtk {

using ServePage = std::function<PageResponse(const std::string& path)>;

void register_page_scheme(WebKitWebContext* context, ServePage serve);

}  // namespace vistrel::shell::gtk
