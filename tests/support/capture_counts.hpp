#pragma once
// How many captures an application on the test backend has taken, and how many triggers it
// turned away because a capture was under way.
#include <algorithm>
#include <cstddef>
#include <mutex>

#include "log/log.hpp"
#include "support/log_capture.hpp"
#include "support/test_platform.hpp"

namespace vistrel::testing {

inline constexpr const char* kCaptureRefused = "do_start_capture: já capturando, ignorado";

inline std::size_t captures_taken(TestFacilities& fx) {
    std::lock_guard lock(fx.screens->mutex);
    return fx.screens->captured.size();
}

inline std::size_t captures_refused(const LogCapture& log) {
    const auto messages = log.messages(vistrel::log::kCommands);
    return std::count(messages.begin(), messages.end(), kCaptureRefused);
}

}  // namespace vistrel::testing
