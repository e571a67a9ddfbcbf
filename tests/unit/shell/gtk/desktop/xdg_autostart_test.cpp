#include "shell/gtk/desktop/xdg_autostart.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include "support/child_process.hpp"

namespace vistrel::shell {
namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME at a fresh folder for one test and restores it afterwards.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');  // parameterised names hold a slash
        root_ = fs::temp_directory_path() / ("vistrel-autostart-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(root_);
        fs::create_directories(root_);
        config_ = root_ / "config home";
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root_);
    }
    fs::path entry() const { return config_ / "autostart" / "vistrel.desktop"; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path root_;
    fs::path config_;
    std::optional<std::string> saved_;
};

TEST_F(AutostartTest, EnableWritesTheEntryForTheExecutableWithoutArguments) {
    XdgAutostart autostart("/usr/bin/vistrel");
    ASSERT_TRUE(autostart.enable_autostart().ok());
    EXPECT_EQ(read(entry()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Vistrel\n"
              "Exec=/usr/bin/vistrel\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left beside the entry";
}

TEST_F(AutostartTest, EnableAndDisableAreIdempotent) {
    XdgAutostart autostart("/usr/bin/vistrel");
    EXPECT_FALSE(*autostart.is_autostart_enabled());
    EXPECT_TRUE(autostart.disable_autostart().ok()) << "nothing to remove is fine";
    ASSERT_TRUE(autostart.enable_autostart().ok());
    ASSERT_TRUE(autostart.enable_autostart().ok());
    EXPECT_TRUE(*autostart.is_autostart_enabled());
    ASSERT_TRUE(autostart.disable_autostart().ok());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(*autostart.is_autostart_enabled());
    EXPECT_TRUE(autostart.disable_autostart().ok());
}

TEST_F(AutostartTest, EnableReplacesAnEntryLeftByAnotherBuild) {
    fs::create_directories(entry().parent_path());
    std::ofstream(entry()) << "[Desktop Entry]\nExec=/old/place/vistrel --flag\n";
    ASSERT_TRUE(XdgAutostart("/new/place/vistrel").enable_autostart().ok());
    EXPECT_NE(read(entry()).find("Exec=/new/place/vistrel\n"), std::string::npos) << read(entry());
}

TEST_F(AutostartTest, AFolderThatCannotBeCreatedIsReported) {
    std::ofstream(config_) << "a file where the folder should be";
    auto enabled = XdgAutostart("/usr/bin/vistrel").enable_autostart();
    ASSERT_FALSE(enabled.ok());
    EXPECT_NE(enabled.error().find("autostart"), std::string::npos) << enabled.error();
}

// With no configuration folder at all (no variables, and an account without an entry in the user
// database) every operation fails. Switching to such an account needs a child process run as root.
TEST_F(AutostartTest, WithoutAnyConfigurationFolderEveryOperationFails) {
    constexpr uid_t kUnlistedUser = 54'321;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as an account without a user-database entry";
    ASSERT_EQ(::getpwuid(kUnlistedUser), nullptr);
    const auto child = vistrel::testing::run_in_child([] {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("HOME");
        if (::setuid(kUnlistedUser) != 0) ::_exit(100);
        XdgAutostart autostart("/usr/bin/vistrel");
        std::string succeeded;
        if (autostart.enable_autostart().ok()) succeeded += " enable";
        if (autostart.disable_autostart().ok()) succeeded += " disable";
        if (autostart.is_autostart_enabled().ok()) succeeded += " query";
        return succeeded;
    });
    ASSERT_TRUE(child.ended_well()) << "child status " << child.status;
    EXPECT_EQ(child.text, "") << "each operation must fail";
}

TEST_F(AutostartTest, AnUnknownOwnPathIsRefused) {
    EXPECT_FALSE(XdgAutostart("").enable_autostart().ok());
    EXPECT_FALSE(XdgAutostart("relative/vistrel").enable_autostart().ok());
    EXPECT_FALSE(fs::exists(entry()));
}

struct ExecCase {
    const char* folder;          // a folder of the program's path, under the test's own folder
    const char* written_folder;  // how the Exec line spells it
    bool quoted;
};

class ExecQuoting : public AutostartTest, public ::testing::WithParamInterface<ExecCase> {};

// The written line, and what the desktop library starts from it: the same program, no arguments.
TEST_P(ExecQuoting, TheDesktopStartsTheSameProgram) {
    const auto& c = GetParam();
    const fs::path program = root_ / c.folder / "vistrel";
    const fs::path record = root_ / "started";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$#\" > '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);

    ASSERT_TRUE(XdgAutostart(program).enable_autostart().ok());
    const std::string text = read(entry());
    const std::string quote = c.quoted ? "\"" : "";
    const std::string exec = quote + root_.string() + "/" + c.written_folder + "/vistrel" + quote;
    EXPECT_NE(text.find("\nExec=" + exec + "\n"), std::string::npos) << text;

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry().c_str());
    ASSERT_NE(info, nullptr) << text;
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Vistrel");
    GError* error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << error->message;
    g_object_unref(info);
    std::string started;
    for (int i = 0; i < 3000 && std::count(started.begin(), started.end(), '\n') < 2; ++i) {  // up to 30 s
        g_usleep(10'000);
        started = read(record);
    }
    EXPECT_EQ(started, program.string() + "\n0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecQuoting,
    ::testing::Values(ExecCase{"plain", "plain", false}, ExecCase{"My Apps", "My Apps", true},
                      ExecCase{"say \"hi\"", "say \\\\\"hi\\\\\"", true},
                      ExecCase{"$HOME `id`", "\\\\$HOME \\\\`id\\\\`", true},
                      ExecCase{"back\\slash", "back\\\\\\\\slash", true},
                      ExecCase{"it's (new) & <more>", "it's (new) & <more>", true},
                      ExecCase{"tab\there", "tab\\there", true}));

TEST_F(AutostartTest, APercentSignIsDoubledSoItIsNoFieldCode) {
    ASSERT_TRUE(XdgAutostart("/opt/100%/vistrel").enable_autostart().ok());
    EXPECT_NE(read(entry()).find("\nExec=/opt/100%%/vistrel\n"), std::string::npos) << read(entry());
}

TEST(RunningExecutable, IsThisTestProgram) {
    const fs::path self = running_executable();
    ASSERT_TRUE(self.is_absolute());
    EXPECT_EQ(self.filename(), "autostart_test");
}

}  // namespace
}  // namespace vistrel::shell
