#pragma once
// A running test application with its own configuration home, whose pages reach the settings
// commands through the program's command table, and a way to wait for a body's task.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "common/result.hpp"
#include "main/command_bodies.hpp"
#include "registry/dispatch_ipc_command.hpp"
#include "shell/runtime.hpp"
#include "support/test_platform.hpp"
#include "unit/config/settings_folder.hpp"

namespace vistrel::testing {

class SettingsCommandTest : public SettingsFolderTest {
protected:
    SettingsCommandTest()
        : app_([](AppBuilder& builder) {
              builder.set_command_dispatcher(
                  [](CommandCall& call) { return registry::dispatch_ipc_command(app::command_table(), call); });
          }) {
        const auto opened = fx().windows->build_webview_window(new_window_builder("config", "windows/config.html").options());
        EXPECT_TRUE(opened.ok()) << opened.error();
    }

    // The settings page calls a command, as its bridge does, from its window.
    std::optional<InvokeAnswer> invoke(const std::string& name, Json args = Json::object()) {
        return fx().windows->invoke("config", name, std::move(args));
    }

    // Runs a body's task on the application's runtime and waits for its answer.
    template <typename T>
    T run_task(shell::Task<T> task) {
        std::promise<T> answer;
        auto future = answer.get_future();
        app_.app().runtime().spawn(settle(std::move(task), std::move(answer)));
        if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the task never answered";
            std::abort();
        }
        return future.get();
    }

    const shell::AppHandle& app() { return app_.app(); }
    TestFacilities& fx() { return app_.fx(); }

private:
    template <typename T>
    static shell::Task<void> settle(shell::Task<T> task, std::promise<T> answer) {
        answer.set_value(co_await std::move(task));
    }

    TestApp app_;
};

}  // namespace vistrel::testing
