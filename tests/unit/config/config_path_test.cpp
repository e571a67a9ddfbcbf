#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "config/config_file.hpp"
#include "settings_folder.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::config::config_file_path;
using vistrel::testing::fresh_folder;
using vistrel::testing::ScopedEnv;

TEST(ConfigFilePath, LivesUnderTheXdgConfigHome) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/someone/conf");
    EXPECT_EQ(config_file_path(), fs::path("/srv/someone/conf/com.vistrel.desktop/config.json"));
}

TEST(ConfigFilePath, UnsetEmptyOrRelativeXdgConfigHomeMeansHomeConfig) {
    ScopedEnv home("HOME", "/home/ana");
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/conf"}) {
        SCOPED_TRACE(xdg ? xdg : "(unset)");
        ScopedEnv setting("XDG_CONFIG_HOME", xdg ? std::optional<std::string>(xdg) : std::nullopt);
        EXPECT_EQ(config_file_path(), fs::path("/home/ana/.config/com.vistrel.desktop/config.json"));
    }
}

TEST(ConfigFilePath, WithoutHomeTheAccountsHomeFolderIsUsed) {
    const passwd* account = ::getpwuid(::getuid());
    if (account == nullptr || account->pw_dir == nullptr || *account->pw_dir == '\0')
        GTEST_SKIP() << "this account has no home folder in the user database";
    const fs::path expected = fs::path(account->pw_dir) / ".config/com.vistrel.desktop/config.json";
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(config_file_path(), expected);
}

// With no config home at all (no variables, and an account without an entry in the user database)
// the path falls back to the temporary folder. Switching to such an account needs a child process run as root.
TEST(ConfigFilePath, FallsBackToTheTemporaryFolder) {
    constexpr uid_t kUnlistedUser = 54'321;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as an account without a user-database entry";
    ASSERT_EQ(::getpwuid(kUnlistedUser), nullptr);
    const fs::path temp = fresh_folder("fallback-tmp");
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_ends[0]);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("HOME");
        ::setenv("TMPDIR", temp.c_str(), 1);
        if (::setuid(kUnlistedUser) != 0) ::_exit(2);
        const std::string path = config_file_path().string();
        const bool written = ::write(pipe_ends[1], path.data(), path.size()) == static_cast<ssize_t>(path.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe_ends[1]);
    std::string reported;
    char buffer[256];
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, count);
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(fs::path(reported), temp / "com.vistrel.desktop" / "config.json");
    fs::remove_all(temp);
}

}  // namespace
