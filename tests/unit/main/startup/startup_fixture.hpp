#pragma once
// An application on the test backend with the capture state registered, its own settings
// home and the log observed; helpers to write the settings and read back the tray.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "commands/app_state.hpp"
#include "config/config.hpp"
#include "shell/keys/key_names.hpp"
#include "support/capture_counts.hpp"
#include "support/config_home.hpp"
#include "support/log_capture.hpp"
#include "support/test_platform.hpp"

namespace vistrel::app::test {

using namespace vistrel::shell;
using vistrel::testing::TestApp;
using Notes = std::vector<std::pair<std::string, std::string>>;

inline const std::pair<std::string, std::string> kNoPrimaryHotkey{
    "Vistrel", "PrtSc não disponível. Use Ctrl+Shift+S para capturar."};

class StartupFixture : public ::testing::Test {
protected:
    vistrel::testing::ConfigHome home;
    vistrel::testing::LogCapture log;
    std::shared_ptr<commands::AppState> state = std::make_shared<commands::AppState>();
    std::optional<TestApp> t;

    StartupFixture() { start_app(); }

    // A new application in the same settings home, as a later start of the program.
    void start_app() {
        t.reset();
        state = std::make_shared<commands::AppState>();
        t.emplace([this](AppBuilder& b) { b.manage_state(state); });
    }

    const AppHandle& app() { return t->app(); }
    vistrel::testing::TestFacilities& fx() { return t->fx(); }

    void write_settings(const config::Config& settings, const std::filesystem::path& path) {
        vistrel::testing::write_bytes(path, config::write_json_pretty(settings));
    }
    void write_settings(const config::Config& settings) { write_settings(settings, home.settings_file()); }

    // Another client holds the combination.
    void hold_elsewhere(const std::string& text) {
        std::lock_guard lock(fx().hotkeys->mutex);
        fx().hotkeys->held_by_others.push_back(shortcut(text));
    }
    static Shortcut shortcut(const std::string& text) {
        auto parsed = parse_global_shortcut(text);
        EXPECT_TRUE(parsed.ok()) << text;
        return parsed.ok() ? *parsed : Shortcut{};
    }
    // The combinations this program registered, in order.
    std::vector<Shortcut> registered() {
        std::lock_guard lock(fx().hotkeys->mutex);
        std::vector<Shortcut> out;
        for (const auto& [combination, handler] : fx().hotkeys->registered) out.push_back(combination);
        return out;
    }
    std::string tooltip() {
        std::lock_guard lock(fx().tray->mutex);
        return fx().tray->tooltip;
    }
    Notes notifications() { return fx().notifications->shown(); }
    std::vector<std::string> shell_records() { return log.messages(vistrel::log::kShell); }

    std::size_t captures() { return vistrel::testing::captures_taken(fx()); }
    std::size_t refusals() { return vistrel::testing::captures_refused(log); }
};

}  // namespace vistrel::app::test
