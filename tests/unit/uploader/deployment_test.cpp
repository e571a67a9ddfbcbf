#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "uploader/deployment.hpp"

namespace fs = std::filesystem;
using vistrel::uploader::deployment_file_candidates;
using vistrel::uploader::load_deployment;

namespace {

class DeploymentFile : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("vistrel-deployment-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "user");
        fs::create_directories(root_ / "installed");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path user() const { return root_ / "user" / "deployment.json"; }
    fs::path installed() const { return root_ / "installed" / "deployment.json"; }
    std::vector<fs::path> candidates() const { return {user(), installed()}; }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path root_;
};

TEST_F(DeploymentFile, UsersFileWinsOverTheInstalledOne) {
    write(user(), R"({"base_url": "https://mine.example", "upload_api_key": "user-key"})");
    write(installed(), R"({"base_url": "https://shipped.example", "upload_api_key": "shipped-key"})");
    auto deployment = load_deployment(candidates());
    ASSERT_TRUE(deployment.ok()) << deployment.error();
    EXPECT_EQ(deployment->base_url, "https://mine.example");
    EXPECT_EQ(deployment->upload_api_key, "user-key");
}

TEST_F(DeploymentFile, InstalledFileServesWhenTheUserHasNone) {
    write(installed(), R"({"upload_api_key": "shipped-key", "base_url": "https://shipped.example", "x": 1})");
    auto deployment = load_deployment(candidates());
    ASSERT_TRUE(deployment.ok()) << deployment.error();
    EXPECT_EQ(deployment->base_url, "https://shipped.example");
    EXPECT_EQ(deployment->upload_api_key, "shipped-key");
}

TEST_F(DeploymentFile, NoFileNamesWhereTheUsersOneBelongs) {
    EXPECT_EQ(load_deployment(candidates()).error(), "configuração de implantação ausente: " + user().string());
}

TEST_F(DeploymentFile, PresentButUnusableFileFailsWithoutFallingBack) {
    write(installed(), R"({"base_url": "https://shipped.example", "upload_api_key": "shipped-key"})");
    for (const std::string text : {"", "not json", "[]", R"({"base_url": "https://mine.example"})",
                                   R"({"base_url": "https://mine.example", "upload_api_key": 40})"}) {
        write(user(), text);
        auto deployment = load_deployment(candidates());
        ASSERT_FALSE(deployment.ok()) << text;
        EXPECT_EQ(deployment.error(), "configuração de implantação ilegível: " + user().string()) << text;
        EXPECT_EQ(deployment.error().find("shipped-key"), std::string::npos);
    }
}

TEST_F(DeploymentFile, UsersFileLivesInTheXdgConfigHome) {
    const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved_xdg ? saved_xdg : "";
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    EXPECT_EQ(deployment_file_candidates().front(), root_ / "config" / "com.vistrel.desktop" / "deployment.json");

    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(deployment_file_candidates().front(),
              fs::path(std::getenv("HOME")) / ".config" / "com.vistrel.desktop" / "deployment.json");

    if (saved_xdg)
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(DeploymentFile, InstalledCopyAndTheOneBesideTheProgramComeAfterTheUsers) {
    const auto places = deployment_file_candidates();
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[1], fs::read_symlink("/proc/self/exe").parent_path() / "deployment.json");
    EXPECT_EQ(places[2].filename(), "deployment.json");
    EXPECT_EQ(places[2].parent_path().filename(), "vistrel");
}

}  // namespace
