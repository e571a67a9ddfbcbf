/*
 * Tests migrate_legacy_config, which copies <config home>/Vistrel/config.json to the settings path
 * byte for byte only when nothing exists at the settings path. It leaves the source in place and
 * logs one Info message in the config category naming the quoted destination. It does nothing when
 * a file or folder is already at the settings path, when the source is missing or is a folder, or
 * when the settings folder cannot be made. LogCapture collects the log lines for each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/config_file.hpp"
#include "log/log.hpp"
#include "settings_folder.hpp"
#include "support/log_capture.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::config::load_config;
using vistrel::config::migrate_legacy_config;
using vistrel::testing::LogCapture;
using vistrel::testing::read_bytes;
using vistrel::testing::write_bytes;

class Migration : public vistrel::testing::SettingsFolderTest {
protected:
    // Lives under the same config home the fixture sets in XDG_CONFIG_HOME.
    fs::path legacy_path() const { return home() / "Vistrel" / "config.json"; }
};

// The earlier edition's file: its own keys beside ones the record knows, laid out its own way.
const std::string kLegacyFile = "{\r\n  \"hotkey\": \"F9\",\r\n  \"autoUpdate\": true,\r\n  \"agentMode\": true\r\n}\r\n";

// The CRLF line ends and the unknown autoUpdate key in kLegacyFile show the copy is exact rather
// than re-serialised.
TEST_F(Migration, CopiesTheEarlierFileOnceAndLogsWhereTo) {
    write_bytes(legacy_path(), kLegacyFile);
    LogCapture log;
    migrate_legacy_config();
    EXPECT_EQ(read_bytes(settings_path()), kLegacyFile);
    EXPECT_EQ(read_bytes(legacy_path()), kLegacyFile) << "the earlier edition's file must stay";
    // Exactly one message is logged in the config category.
    EXPECT_EQ(log.messages(vistrel::log::kConfig).size(), 1u);
    EXPECT_TRUE(log.contains(vistrel::log::Level::Info, vistrel::log::kConfig,
                             "Config migrado do Electron para \"" + settings_path().string() + "\""));
    // Loading the copy skips the unknown key and still applies the hotkey and agentMode.
    EXPECT_EQ(load_config().hotkey, "F9");
    EXPECT_TRUE(load_config().agentMode);

    // A second run with a changed source must keep the first copy and log nothing more.
    write_bytes(legacy_path(), "{\"hotkey\":\"F10\"}");
    migrate_legacy_config();
    EXPECT_EQ(read_bytes(settings_path()), kLegacyFile) << "a present settings file is never replaced";
    EXPECT_EQ(log.messages(vistrel::log::kConfig).size(), 1u);
}

TEST_F(Migration, PresentSettingsFileStopsIt) {
    write_bytes(legacy_path(), kLegacyFile);
    write_bytes(settings_path(), "{}");
    LogCapture log;
    migrate_legacy_config();
    EXPECT_EQ(read_bytes(settings_path()), "{}");
    EXPECT_TRUE(log.messages(vistrel::log::kConfig).empty());
}

// A folder at the settings path blocks the copy just as a file does.
TEST_F(Migration, FolderAtTheSettingsPathCountsAsPresent) {
    write_bytes(legacy_path(), kLegacyFile);
    fs::create_directories(settings_path());
    LogCapture log;
    migrate_legacy_config();
    EXPECT_TRUE(fs::is_directory(settings_path()));
    EXPECT_TRUE(log.messages(vistrel::log::kConfig).empty());
}

TEST_F(Migration, NothingHappensWithoutTheEarlierFileOrWhenTheCopyFails) {
    // Each case is a name plus a captureless lambda, used as a function pointer, that arranges the
    // folders.
    const struct {
        const char* name;
        void (*arrange)(const fs::path& home);
    } cases[] = {
        {"no earlier file", [](const fs::path&) {}},
        {"earlier path is a folder", [](const fs::path& home) { fs::create_directories(home / "Vistrel" / "config.json"); }},
        {"settings folder cannot be made",
         [](const fs::path& home) {
             write_bytes(home / "Vistrel" / "config.json", kLegacyFile);
             write_bytes(home / "com.vistrel.desktop", "a file where the folder belongs");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's home is shared by every case in the loop, so both folders are cleared
        // before each one.
        fs::remove_all(home() / "Vistrel");
        fs::remove_all(home() / "com.vistrel.desktop");
        c.arrange(home());
        LogCapture log;
        migrate_legacy_config();
        // Checks for a regular file because some arrangements leave other entries nearby.
        EXPECT_FALSE(fs::is_regular_file(settings_path()));
        EXPECT_TRUE(log.messages(vistrel::log::kConfig).empty());
    }
}

// Uses its own folder because the config home must contain a quote and a backslash.
TEST(MigrationLog, QuotesAndBackslashesInThePathAreEscaped) {
    const fs::path base = vistrel::testing::fresh_folder("migration");
    vistrel::testing::ScopedEnv xdg("XDG_CONFIG_HOME", (base / "odd \"name\" \\ here").string());
    write_bytes(base / "odd \"name\" \\ here" / "Vistrel" / "config.json", "{}");
    LogCapture log;
    migrate_legacy_config();
    // Each quote in the path is logged as \" and each backslash as \\. The base part is used as
    // is, which assumes the temporary path has no such characters.
    EXPECT_EQ(log.messages(vistrel::log::kConfig),
              std::vector<std::string>{"Config migrado do Electron para \"" + base.string() +
                                       "/odd \\\"name\\\" \\\\ here/com.vistrel.desktop/config.json\""});
    // Removes the base folder only when the test reaches its end.
    fs::remove_all(base);
}

}  // namespace
