#pragma once
// An application with its first tray menu, a settings home whose deployment file names the
// local sharing service, and the log observed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "commands/app_state.hpp"
#include "support/config_home.hpp"
#include "support/log_capture.hpp"
#include "support/run_task.hpp"
#include "support/sharing_service_process.hpp"
#include "support/test_platform.hpp"
#include "tray/create_tray.hpp"
#include "updater/check_for_update.hpp"

namespace vistrel::updater::test {

using namespace vistrel::shell;
using vistrel::testing::ServiceAnswer;
using vistrel::testing::TestApp;
using Notes = std::vector<std::pair<std::string, std::string>>;

class UpdaterFixture : public ::testing::Test {
protected:
    vistrel::testing::ConfigHome home;
    vistrel::testing::SharingService service;
    std::shared_ptr<commands::AppState> state = std::make_shared<commands::AppState>();
    vistrel::testing::LogCapture log;
    TestApp t{[this](AppBuilder& b) { b.manage_state(state); }};

    UpdaterFixture() { home.point_deployment_at(service.http_url()); }

    void SetUp() override { ASSERT_TRUE(t.on_main([&] { return tray::create_tray(app()); }).ok()); }

    const AppHandle& app() { return t.app(); }
    vistrel::testing::TestTray& tray() { return *t.fx().tray; }

    // The service answers GET /api/version with this body and status.
    void answer_version(const std::string& body, long status = 200, std::string content_type = "application/json") {
        ServiceAnswer answer;
        answer.method = "GET";
        answer.path = "/api/version";
        answer.status = status;
        answer.body = body;
        answer.content_type = std::move(content_type);
        service.set_answer(answer);
    }

    void check(bool manual) { ASSERT_TRUE(vistrel::testing::run_task_to_end(app(), check_for_update(app(), manual))); }

    Notes notifications() { return t.fx().notifications->shown(); }
    std::vector<TrayMenuItem> menu() {
        std::lock_guard lock(tray().mutex);
        return tray().menu;
    }
    std::string tooltip() {
        std::lock_guard lock(tray().mutex);
        return tray().tooltip;
    }
    std::size_t menu_handlers() {
        std::lock_guard lock(tray().mutex);
        return tray().menu_handlers.size();
    }
    std::vector<std::string> opened() {
        std::lock_guard lock(t.fx().opener->mutex);
        return t.fx().opener->opened;
    }
};

}  // namespace vistrel::updater::test
