/*
 * Sets LD_PRELOAD to the library the build found before the next exec, unless the user already set
 * it or the file is unreadable. Later it tells the variable it set by comparing strings.
 */
#include "shell/gtk/link_order.hpp"

#include <unistd.h>

#include <cstdlib>

namespace vistrel::shell::gtk {

namespace {
constexpr const char* kPreload = "LD_PRELOAD";
}

std::string library_loaded_first() { return VISTREL_LIBRARY_LOADED_FIRST; }

void load_first(const std::string& library) {
    if (library.empty() || std::getenv(kPreload) || access(library.c_str(), R_OK) != 0) return;
    setenv(kPreload, library.c_str(), 1);
}

bool loaded_first(const std::string& library) {
    const char* preload = std::getenv(kPreload);
    return !library.empty() && preload && library == preload;
}

}  // namespace vistrel::shell::gtk
