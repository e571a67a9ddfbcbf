/*
 * Tests save_config_file. It checks the exact pretty-printed layout with two-space indent,
 * declared member order and no final newline, and escaping only where JSON demands it. It also
 * checks that a longer old file is replaced whole and that failures report the system's error
 * text. The last two tests check that permissions are kept and that a symbolic link is written
 * through. Each test starts with no settings folder, so saving must create it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/config_file.hpp"
#include "settings_folder.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::config::Config;
using vistrel::config::default_config;
using vistrel::config::load_config;
using vistrel::config::save_config_file;
using vistrel::testing::read_bytes;
using vistrel::testing::SettingsFolderTest;
using vistrel::testing::write_bytes;

// Adds up to 163 bytes: 2 for the opening line, then 27, 31, 28, 24, 22 and 28 for the six
// members, and 1 for the closing brace with no newline after it.
const std::string kDefaultFile =
    "{\n"
    "  \"hotkey\": \"PrintScreen\",\n"
    "  \"copyLinkAfterUpload\": true,\n"
    "  \"showNotification\": true,\n"
    "  \"imageFormat\": \"png\",\n"
    "  \"agentMode\": false,\n"
    "  \"startWithWindows\": false\n"
    "}";

// Names come in directory order; the tests only compare them with single-name lists, so order
// never matters.
std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(SettingsFolderTest, DefaultRecordIsWrittenAsTheExact163Bytes) {
    // Precondition: the settings folder does not exist yet, so the save has to create it.
    ASSERT_FALSE(fs::exists(settings_path().parent_path()));
    const auto saved = save_config_file(default_config());
    ASSERT_TRUE(saved.ok()) << saved.error();
    const std::string bytes = read_bytes(settings_path());
    EXPECT_EQ(bytes.size(), 163u);
    EXPECT_EQ(bytes, kDefaultFile);
    EXPECT_EQ(load_config(), default_config());
}

TEST_F(SettingsFolderTest, TextsAreEscapedOnlyWhereJsonRequires) {
    Config config = vistrel::testing::all_changed();
    config.hotkey = "a\"b\\c/d\n\t\x01\x7F \xC3\xA7\xF0\x9F\x98\x80";
    ASSERT_TRUE(save_config_file(config).ok());
    EXPECT_EQ(read_bytes(settings_path()),
              "{\n"
              "  \"hotkey\": \"a\\\"b\\\\c/d\\n\\t\\u0001\x7F \xC3\xA7\xF0\x9F\x98\x80\",\n"
              "  \"copyLinkAfterUpload\": false,\n"
              "  \"showNotification\": false,\n"
              "  \"imageFormat\": \"jpg\",\n"
              "  \"agentMode\": true,\n"
              "  \"startWithWindows\": true\n"
              "}");
    // The escaped text must load back into the same record.
    EXPECT_EQ(load_config(), config);
}

TEST_F(SettingsFolderTest, SaveReplacesTheOldFileWhole) {
    // The old file is 4098 bytes, far longer than the new text, so any leftover tail would show.
    // Only config.json may remain afterwards.
    write_bytes(settings_path(), std::string(4096, ' ') + "{}");
    ASSERT_TRUE(save_config_file(default_config()).ok());
    EXPECT_EQ(read_bytes(settings_path()), kDefaultFile);
    EXPECT_EQ(folder_entries(settings_path().parent_path()), std::vector<std::string>{"config.json"});
}

TEST_F(SettingsFolderTest, FolderThatCannotBeCreatedGivesTheSystemText) {
    // A regular file where the settings folder belongs makes folder creation fail with the
    // system's text.
    write_bytes(home() / "com.vistrel.desktop", "a file where the folder belongs");
    const auto saved = save_config_file(default_config());
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Not a directory");
}

TEST_F(SettingsFolderTest, FolderAtTheFilePathIsLeftAloneAndReported) {
    // A non-empty directory at the file path must survive, and the failed save must not leave a
    // temporary file beside it.
    fs::create_directories(settings_path() / "inside");
    const auto saved = save_config_file(default_config());
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Is a directory");
    EXPECT_TRUE(fs::is_directory(settings_path() / "inside"));
    EXPECT_EQ(folder_entries(settings_path().parent_path()), std::vector<std::string>{"config.json"})
        << "the temporary file was left behind";
}

TEST_F(SettingsFolderTest, ExistingFileKeepsItsPermissions) {
    write_bytes(settings_path(), "{}");
    // The save must keep a non-default mode (owner read/write, group read) instead of resetting
    // it.
    fs::permissions(settings_path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(save_config_file(default_config()).ok());
    EXPECT_EQ(fs::status(settings_path()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SettingsFolderTest, SymbolicLinkIsWrittenThrough) {
    const fs::path real = home() / "dotfiles" / "vistrel.json";
    write_bytes(real, "{}");
    fs::create_directories(settings_path().parent_path());
    // After the save the link must still be a link, and the new text must land in its target.
    fs::create_symlink(real, settings_path());
    ASSERT_TRUE(save_config_file(default_config()).ok());
    EXPECT_TRUE(fs::is_symlink(settings_path()));
    EXPECT_EQ(read_bytes(real), kDefaultFile);
}

}  // namespace
