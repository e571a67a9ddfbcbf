#pragma once
// The probe speaks JSON lines on standard output.
#include <cstdio>
#include <mutex>

#include "shell/types.hpp"

namespace vistrel::probe {

inline void emit_line(const shell::Json& message) {
    static std::mutex mutex;
    const std::string line = message.dump(-1, ' ', false, shell::Json::error_handler_t::replace);
    std::lock_guard lock(mutex);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace vistrel::probe
