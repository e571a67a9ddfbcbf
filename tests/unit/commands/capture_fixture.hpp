#pragma once
// An application on the test backend with the shared capture state registered, and the
// log observed.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>

#include "commands/app_state.hpp"
#include "commands/capture.hpp"
#include "commands/capture_commands.hpp"
#include "commands/overlays.hpp"
#include "support/log_capture.hpp"
#include "support/test_platform.hpp"

namespace vistrel::commands::test {

using namespace vistrel::shell;
using vistrel::log::Level;
using vistrel::testing::LogCapture;
using vistrel::testing::TestApp;
using vistrel::testing::WindowChange;

inline MonitorRecord monitor(std::string name, std::int32_t x, std::uint32_t width, std::uint32_t height,
                             float scale = 1.0f) {
    return {std::move(name), x, 0, width, height, scale, x == 0};
}

inline Task<void> capture_then_signal(AppHandle app, std::shared_ptr<std::promise<void>> done) {
    co_await do_start_capture(app);
    done->set_value();
}

class CaptureFixture : public ::testing::Test {
protected:
    std::shared_ptr<AppState> state = std::make_shared<AppState>();
    LogCapture log;
    TestApp t{[this](AppBuilder& b) { b.manage_state(state); }};

    // Overlay pages listen for their meta as soon as they load, before they call overlay_ready.
    CaptureFixture() { windows().listen_on_load("windows/overlay.html", {"screenshot-meta"}); }

    const AppHandle& app() { return t.app(); }
    vistrel::testing::TestWindowSystem& windows() { return *t.fx().windows; }
    vistrel::testing::TestScreens& screens() { return *t.fx().screens; }

    void set_monitors(std::vector<MonitorRecord> monitors) {
        std::lock_guard lock(screens().mutex);
        screens().monitors = std::move(monitors);
    }

    // Starts one capture task and waits for it to end.
    void capture() {
        auto done = std::make_shared<std::promise<void>>();
        auto ended = done->get_future();
        spawn_async_task(app(), capture_then_signal(app(), done));
        ASSERT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    }

    bool capturing() { return state->capturing.snapshot(); }

    // Start-up's preload, on the main thread.
    void preload_on_main() {
        t.on_main([this] { preload(app()); });
    }

    // The page of `label` has put its listener in place.
    Result<Json> report_ready(const std::string& label) {
        return t.on_main([&] { return overlay_ready(label, app(), *state); });
    }

    std::thread::id main_thread() {
        return t.on_main([] { return std::this_thread::get_id(); });
    }

    // The events the page of `label` received.
    std::vector<std::pair<std::string, Json>> events_of(const std::string& label) {
        auto window = windows().window(label);
        return window ? window->events : std::vector<std::pair<std::string, Json>>{};
    }

    std::size_t count(Level level, std::string_view message) {
        const auto records = log.records();
        return std::count_if(records.begin(), records.end(), [&](const vistrel::log::Record& r) {
            return r.level == level && r.target == vistrel::log::kCommands && r.message == message;
        });
    }

    std::vector<WindowChange> changes(WindowChange::Kind kind) {
        std::vector<WindowChange> out;
        for (auto& change : windows().history())
            if (change.kind == kind) out.push_back(change);
        return out;
    }
};

}  // namespace vistrel::commands::test
