#pragma once
// An application on the test backend with the capture state registered, its own settings
// folder and the log observed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "commands/app_state.hpp"
#include "support/capture_counts.hpp"
#include "support/config_home.hpp"
#include "support/log_capture.hpp"
#include "support/test_platform.hpp"

namespace vistrel::tray::test {

using namespace vistrel::shell;
using vistrel::testing::TestApp;

class TrayFixture : public ::testing::Test {
protected:
    vistrel::testing::ConfigHome home;
    std::shared_ptr<commands::AppState> state = std::make_shared<commands::AppState>();
    vistrel::testing::LogCapture log;
    TestApp t{[this](AppBuilder& b) { b.manage_state(state); }};

    const AppHandle& app() { return t.app(); }
    vistrel::testing::TestTray& tray() { return *t.fx().tray; }
    vistrel::testing::TestWindowSystem& windows() { return *t.fx().windows; }

    std::size_t captures() { return vistrel::testing::captures_taken(t.fx()); }
    std::size_t refusals() { return vistrel::testing::captures_refused(log); }
    // Capture tasks started so far: each one either captured or was turned away.
    std::size_t capture_starts() { return captures() + refusals(); }

    std::vector<int> exit_codes() { return t.fx().loop->requested_exit_codes(); }
    std::vector<std::pair<std::string, std::string>> notifications() { return t.fx().notifications->shown(); }

    // Gives tasks that a handler may have started time to show themselves before checking
    // that nothing happened.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
};

}  // namespace vistrel::tray::test
