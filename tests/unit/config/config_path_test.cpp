/*
 * Tests how config_file_path picks its base folder, always appending
 * com.vistrel.desktop/config.json. The order checked is an absolute XDG_CONFIG_HOME, then
 * HOME/.config, then the account's home from the user database, and last the folder named by
 * TMPDIR. ScopedEnv puts every variable it touches back afterwards.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "config/config_file.hpp"
#include "settings_folder.hpp"
#include "support/child_process.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::config::config_file_path;
using vistrel::testing::fresh_folder;
using vistrel::testing::run_in_child;
using vistrel::testing::ScopedEnv;

TEST(ConfigFilePath, LivesUnderTheXdgConfigHome) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/someone/conf");
    EXPECT_EQ(config_file_path(), fs::path("/srv/someone/conf/com.vistrel.desktop/config.json"));
}

TEST(ConfigFilePath, UnsetEmptyOrRelativeXdgConfigHomeMeansHomeConfig) {
    ScopedEnv home("HOME", "/home/ana");
    // A null pointer stands for an unset variable and is turned into nullopt below. An empty value
    // and a relative path must be ignored just like the unset case.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/conf"}) {
        SCOPED_TRACE(xdg ? xdg : "(unset)");
        ScopedEnv setting("XDG_CONFIG_HOME", xdg ? std::optional<std::string>(xdg) : std::nullopt);
        EXPECT_EQ(config_file_path(), fs::path("/home/ana/.config/com.vistrel.desktop/config.json"));
    }
}

TEST(ConfigFilePath, WithoutHomeTheAccountsHomeFolderIsUsed) {
    const passwd* account = ::getpwuid(::getuid());
    // Without a usable home entry for this account the database branch cannot be observed, so the
    // test is skipped.
    if (account == nullptr || account->pw_dir == nullptr || *account->pw_dir == '\0')
        GTEST_SKIP() << "this account has no home folder in the user database";
    const fs::path expected = fs::path(account->pw_dir) / ".config/com.vistrel.desktop/config.json";
    // Both variables are unset so only the user database is left to supply the folder.
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(config_file_path(), expected);
}

// With no config home at all (no variables, and an account without an entry in the user database)
// the path falls back to the temporary folder. Switching to such an account needs a child process run as root.
TEST(ConfigFilePath, FallsBackToTheTemporaryFolder) {
    constexpr uid_t kUnlistedUser = 54'321;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as an account without a user-database entry";
    // Guards that the chosen uid really has no entry; otherwise the child would take the database
    // branch instead.
    ASSERT_EQ(::getpwuid(kUnlistedUser), nullptr);
    const fs::path temp = fresh_folder("fallback-tmp");
    // Runs in a child because setuid from root also drops the saved uid, which cannot be undone
    // within the process.
    const auto child = run_in_child([&] {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("HOME");
        ::setenv("TMPDIR", temp.c_str(), 1);
        // Exits with 2 rather than computing the path while still root.
        if (::setuid(kUnlistedUser) != 0) ::_exit(2);
        return config_file_path().string();
    });
    ASSERT_TRUE(child.ended_well()) << "child status " << child.status;
    EXPECT_EQ(fs::path(child.text), temp / "com.vistrel.desktop" / "config.json");
    fs::remove_all(temp);
}

}  // namespace
