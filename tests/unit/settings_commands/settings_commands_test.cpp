#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "commands/settings/settings_commands.hpp"
#include "config/config.hpp"
#include "config/config_file.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::Result;
using vistrel::commands::get_config;
using vistrel::commands::get_version;
using vistrel::commands::save_config;
using vistrel::config::Config;
using vistrel::config::default_config;
using vistrel::config::read_config_value;
using vistrel::config::to_json_text;
using vistrel::config::write_json_pretty;
using vistrel::shell::Json;
using vistrel::shell::Task;
using vistrel::testing::read_bytes;
using vistrel::testing::SettingsCommandTest;
using vistrel::testing::write_bytes;

const Json kSuccess = Json{{"success", true}};

Json as_answer(const Config& config) { return Json::parse(to_json_text(config)); }

// What the dispatcher does with a `data` argument: read it with the record reader, and run the
// body only with a record that was read.
Task<Result<Json>> save_from_page(vistrel::shell::AppHandle app, Json data) {
    auto config = read_config_value(data);
    if (!config) co_return vistrel::fail(config.error());
    co_return co_await save_config(std::move(app), std::move(*config));
}

std::vector<std::string> autostart_calls(vistrel::testing::TestFacilities& fx) {
    std::lock_guard lock(fx.autostart->mutex);
    return fx.autostart->calls;
}

bool autostart_enabled(vistrel::testing::TestFacilities& fx) {
    std::lock_guard lock(fx.autostart->mutex);
    return fx.autostart->enabled;
}

using GetConfigTest = SettingsCommandTest;

TEST_F(GetConfigTest, WithoutAFileAnswersTheDefaultsAndCreatesNothing) {
    const Json answer = get_config(app());
    EXPECT_EQ(answer, as_answer(default_config()));
    EXPECT_EQ(answer.size(), 6u);
    EXPECT_FALSE(fs::exists(settings_path()));
    EXPECT_FALSE(fs::exists(settings_path().parent_path()));
}

TEST_F(GetConfigTest, AnswersTheStoredSettingsAndFallsBackOnADamagedFile) {
    const Config stored = vistrel::testing::all_changed();
    write_bytes(settings_path(), write_json_pretty(stored));
    EXPECT_EQ(get_config(app()), as_answer(stored));

    write_bytes(settings_path(), R"({"agentMode":"true"})");
    EXPECT_EQ(get_config(app()), as_answer(default_config()));
}

TEST(GetVersion, AnswersTheProgramsVersionAsAJsonString) {
    const Json answer = get_version();
    ASSERT_TRUE(answer.is_string());
    EXPECT_EQ(answer.dump(), R"("1.2.0")");
}

struct SaveCase {
    const char* name;
    const char* data;
    std::optional<Config> before;  // the file's settings before the save
    Config stored;
    const char* autostart_call;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveConfigTest : public SettingsCommandTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveConfigTest, SwitchesStartAtLoginThenWritesTheWholeRecord) {
    const SaveCase& c = GetParam();
    if (c.before) write_bytes(settings_path(), write_json_pretty(*c.before));

    const auto answer = run_task(save_from_page(app(), Json::parse(c.data)));

    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, kSuccess);
    EXPECT_EQ(read_bytes(settings_path()), write_json_pretty(c.stored));
    EXPECT_EQ(autostart_calls(fx()), std::vector<std::string>{c.autostart_call});
    EXPECT_EQ(autostart_enabled(fx()), c.stored.startWithWindows);
}

Config with(void (*change)(Config&)) {
    Config config = default_config();
    change(config);
    return config;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveConfigTest,
    ::testing::Values(
        SaveCase{"OnlyStartWithWindowsOn", R"({"startWithWindows":true})", std::nullopt,
                 with([](Config& c) { c.startWithWindows = true; }), "enable"},
        // The page sends its four boxes: what the file held for the other two keys is lost.
        SaveCase{"FourBoxesOfThePage",
                 R"({"copyLinkAfterUpload":false,"showNotification":true,"agentMode":true,"startWithWindows":true})",
                 vistrel::testing::all_changed(),
                 with([](Config& c) { c.copyLinkAfterUpload = false, c.agentMode = true, c.startWithWindows = true; }),
                 "enable"},
        SaveCase{"HotkeyAndFourBooleans",
                 R"({"hotkey":"F9","copyLinkAfterUpload":true,"showNotification":false,"agentMode":false,)"
                 R"("startWithWindows":false,"somethingElse":[1,{"a":null}]})",
                 std::nullopt, with([](Config& c) { c.hotkey = "F9", c.showNotification = false; }), "disable"},
        SaveCase{"ArrayOfTwo", R"(["F9",false])", std::nullopt,
                 with([](Config& c) { c.hotkey = "F9", c.copyLinkAfterUpload = false; }), "disable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsCommandTest, RefusedDataTouchesNeitherStartAtLoginNorTheFile) {
    const Config before = vistrel::testing::all_changed();
    write_bytes(settings_path(), write_json_pretty(before));
    for (const char* data : {R"({"agentMode":"false"})", R"({"startWithWindows":null})", R"({"hotkey":9})", "null", "1", R"("x")",
                             "true", R"(["F9",true,true,"png",false,true,false])"}) {
        SCOPED_TRACE(data);
        const auto answer = run_task(save_from_page(app(), Json::parse(data)));
        ASSERT_FALSE(answer.ok());
        EXPECT_FALSE(answer.error().empty());
    }
    EXPECT_TRUE(autostart_calls(fx()).empty());
    EXPECT_EQ(read_bytes(settings_path()), write_json_pretty(before));
}

TEST_F(SettingsCommandTest, FailingStartAtLoginIsIgnored) {
    fx().autostart->fail = true;
    const auto answer = run_task(save_config(app(), with([](Config& c) { c.startWithWindows = true; })));
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, kSuccess);
    EXPECT_EQ(autostart_calls(fx()), std::vector<std::string>{"enable"});
    EXPECT_TRUE(vistrel::config::load_config().startWithWindows);
}

TEST_F(SettingsCommandTest, UnwritableFolderAnswersTheSystemTextAfterSwitchingStartAtLogin) {
    write_bytes(home() / "com.vistrel.desktop", "a file where the folder belongs");
    const auto answer = run_task(save_config(app(), with([](Config& c) { c.startWithWindows = true; })));
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Not a directory");
    EXPECT_EQ(autostart_calls(fx()), std::vector<std::string>{"enable"});
    EXPECT_TRUE(autostart_enabled(fx()));
}

TEST_F(SettingsCommandTest, EachSaveIsWhatGetConfigAnswersNext) {
    const Config first = with([](Config& c) { c.agentMode = true; });
    const Config second = with([](Config& c) { c.startWithWindows = true; });
    EXPECT_EQ(*run_task(save_config(app(), first)), kSuccess);
    EXPECT_EQ(*run_task(save_config(app(), second)), kSuccess);
    EXPECT_EQ(autostart_calls(fx()), (std::vector<std::string>{"disable", "enable"}));
    EXPECT_EQ(get_config(app()), as_answer(second));
}

}  // namespace
