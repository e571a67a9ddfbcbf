/*
 * Tests the open_site settings command. It reads the deployment file, hands its base_url unchanged
 * to the system opener and answers JSON null. An opener failure becomes the error text of the
 * invoke answer. With no deployment it returns load_deployment's own error and opens nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <variant>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "commands/settings/settings_commands.hpp"
#include "uploader/deployment.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::commands::open_site;
using vistrel::shell::Json;
using vistrel::testing::write_bytes;

class OpenSiteTest : public vistrel::testing::SettingsCommandTest {
protected:
    // Writes the deployment file into the app's folder under the test home.
    void deploy(const std::string& base_url) {
        write_bytes(home() / "com.vistrel.desktop" / "deployment.json",
                    Json{{"base_url", base_url}, {"upload_api_key", "k"}}.dump());
    }
    // Copies the opened addresses under the fake opener's mutex.
    std::vector<std::string> opened() {
        std::lock_guard lock(fx().opener->mutex);
        return fx().opener->opened;
    }
};

TEST_F(OpenSiteTest, HandsTheBaseAddressItselfToTheBrowserAndAnswersNull) {
    deploy("https://vistrel.example");
    const auto answer = fx().windows->invoke("config", "open_site");
    ASSERT_TRUE(answer && std::holds_alternative<Json>(*answer));
    EXPECT_TRUE(std::get<Json>(*answer).is_null());
    EXPECT_EQ(opened(), std::vector<std::string>{"https://vistrel.example"});
}

TEST_F(OpenSiteTest, AnswersTheOpenersFailureText) {
    deploy("https://vistrel.example");
    fx().opener->fail = true;
    const auto answer = fx().windows->invoke("config", "open_site");
    ASSERT_TRUE(answer && std::holds_alternative<vistrel::shell::InvokeError>(*answer));
    EXPECT_EQ(std::get<vistrel::shell::InvokeError>(*answer).value, Json("no handler for the URL"));
}

TEST_F(OpenSiteTest, WithoutADeploymentOpensNothingAndSaysWhy) {
    // The first candidate goes unchecked here. If any later candidate exists on this machine, a
    // deployment would load, so the test skips rather than fail.
    const auto candidates = vistrel::uploader::deployment_file_candidates();
    for (std::size_t i = 1; i < candidates.size(); ++i)
        if (fs::exists(candidates[i])) GTEST_SKIP() << "a deployment is installed at " << candidates[i];
    const auto answer = run_task(open_site(app()));
    ASSERT_FALSE(answer.ok());
    // The error must match, word for word, what load_deployment reports.
    EXPECT_EQ(answer.error(), vistrel::uploader::load_deployment().error());
    EXPECT_TRUE(opened().empty());
}

}  // namespace
