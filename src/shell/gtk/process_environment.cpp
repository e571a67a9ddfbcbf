/*
 * Sets a variable only when it is absent and records its name, so that added() lists only what
 * this process introduced.
 */
#include "shell/gtk/process_environment.hpp"

#include <cstdlib>

namespace vistrel::shell::gtk {

void ProcessEnvironment::set(const std::string& name, const std::string& value) {
    if (std::getenv(name.c_str())) return;
    setenv(name.c_str(), value.c_str(), 1);
    added_.push_back(name);
}

}  // namespace vistrel::shell::gtk
