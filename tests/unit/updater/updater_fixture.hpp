#pragma once
// An application whose settings home's deployment file names the local sharing service, with
// the updates that checks report recorded.
#include <gtest/gtest.h>

#include <mutex>

#include "support/config_home.hpp"
#include "support/run_task.hpp"
#include "support/sharing_service_process.hpp"
#include "support/test_platform.hpp"
#include "updater/check_for_update.hpp"

namespace vistrel::updater::test {

using namespace vistrel::shell;
using vistrel::testing::ServiceAnswer;
using vistrel::testing::TestApp;
using Notes = std::vector<std::pair<std::string, std::string>>;

// An update as reported, with the notifications already shown at that moment.
struct Report {
    std::string version;
    std::string link;
    std::size_t notifications_before;

    bool operator==(const Report&) const = default;
};

inline void PrintTo(const Report& r, std::ostream* out) {
    *out << "{" << r.version << ", " << r.link << ", " << r.notifications_before << "}";
}

class UpdaterFixture : public ::testing::Test {
protected:
    vistrel::testing::ConfigHome home;
    vistrel::testing::SharingService service;
    TestApp t;

    UpdaterFixture() { home.point_deployment_at(service.http_url()); }

    const AppHandle& app() { return t.app(); }

    // The service answers GET /api/version with this body and status.
    void answer_version(const std::string& body, long status = 200, std::string content_type = "application/json",
                        std::string action = "respond") {
        ServiceAnswer answer;
        answer.method = "GET";
        answer.path = "/api/version";
        answer.status = status;
        answer.body = body;
        answer.content_type = std::move(content_type);
        answer.action = std::move(action);
        service.set_answer(answer);
    }

    void check(bool manual) {
        ASSERT_TRUE(vistrel::testing::run_task_to_end(
            app(), check_for_update(app(), manual, [this](const AppHandle&, const UpdateAvailable& update) {
                const auto shown = notifications().size();
                std::lock_guard lock(mutex_);
                reports_.push_back({update.version, update.link, shown});
            })));
    }

    Notes notifications() { return t.fx().notifications->shown(); }
    std::vector<Report> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::vector<Report> reports_;
};

}  // namespace vistrel::updater::test
