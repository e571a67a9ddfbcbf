/*
 * Tests the get_config, get_version and save_config commands through the command table, invoked
 * from the config window, and also as tasks awaited with run_task. The helpers below turn answers
 * into JSON or error text, with a marker when the shape is wrong, and read the fake autostart's
 * calls and state. save_config is expected to switch start-at-login before it writes the file. It
 * writes the whole record built from the data, not merged with the file. Refused data touches
 * neither, and an autostart failure does not stop the write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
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
using vistrel::commands::get_config;
using vistrel::commands::get_version;
using vistrel::commands::save_config;
using vistrel::config::Config;
using vistrel::config::default_config;
using vistrel::config::to_json_text;
using vistrel::config::write_json_pretty;
using vistrel::shell::Bytes;
using vistrel::shell::InvokeAnswer;
using vistrel::shell::InvokeError;
using vistrel::shell::Json;
using vistrel::testing::read_bytes;
using vistrel::testing::SettingsCommandTest;
using vistrel::testing::write_bytes;

// The answer every successful save gives.
const Json kSuccess = Json{{"success", true}};

// Going through to_json_text gives the same shape the command answers.
Json as_answer(const Config& config) { return Json::parse(to_json_text(config)); }

// Default settings with one change applied. Captureless lambdas convert to the function pointer.
Config with(void (*change)(Config&)) {
    Config config = default_config();
    change(config);
    return config;
}

Json json_of(const std::optional<InvokeAnswer>& answer) {
    // A marker string instead of throwing makes a wrong answer readable in the failure output.
    if (!answer || !std::holds_alternative<Json>(*answer)) return "<no JSON answer>";
    return std::get<Json>(*answer);
}

std::string error_of(const std::optional<InvokeAnswer>& answer) {
    if (!answer || !std::holds_alternative<InvokeError>(*answer)) return "<no error>";
    return std::get<InvokeError>(*answer).value.get<std::string>();
}

// Copies the calls under the fake autostart's mutex.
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
    // The defaults in their exact key order.
    const Json answer = json_of(invoke("get_config"));
    EXPECT_EQ(answer.dump(),
              R"({"hotkey":"PrintScreen","copyLinkAfterUpload":true,"showNotification":true,"imageFormat":"png",)"
              R"("agentMode":false,"startWithWindows":false})");
    // Reading alone creates neither the file nor its folder.
    EXPECT_FALSE(fs::exists(settings_path()));
    EXPECT_FALSE(fs::exists(settings_path().parent_path()));
}

TEST_F(GetConfigTest, AnswersTheStoredSettingsAndFallsBackOnADamagedFile) {
    const Config stored = vistrel::testing::all_changed();
    write_bytes(settings_path(), write_json_pretty(stored));
    EXPECT_EQ(get_config(app()), as_answer(stored));

    // A string where agentMode needs a boolean discards the whole file, not only that key.
    write_bytes(settings_path(), R"({"agentMode":"true"})");
    EXPECT_EQ(get_config(app()), as_answer(default_config()));
}

TEST_F(SettingsCommandTest, GetVersionAnswersTheProgramsVersionAsAJsonString) {
    EXPECT_EQ(get_version().dump(), R"("1.2.0")");
    // Extra arguments are ignored.
    EXPECT_EQ(json_of(invoke("get_version", {{"unread", 1}})).dump(), R"("1.2.0")");
}

struct SaveCase {
    const char* name;
    const char* data;
    // nullopt means no settings file exists before the save.
    std::optional<Config> before;  // the file's settings before the save
    Config stored;
    // The one call the save must make, matching startWithWindows.
    const char* autostart_call;
};

// Lets gtest print a case by its name.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveConfigTest : public SettingsCommandTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveConfigTest, SwitchesStartAtLoginThenWritesTheWholeRecord) {
    const SaveCase& c = GetParam();
    if (c.before) write_bytes(settings_path(), write_json_pretty(*c.before));

    EXPECT_EQ(json_of(invoke("save_config", {{"data", Json::parse(c.data)}})), kSuccess);

    // The file must be byte for byte the pretty form of the expected record.
    EXPECT_EQ(read_bytes(settings_path()), write_json_pretty(c.stored));
    EXPECT_EQ(autostart_calls(fx()), std::vector<std::string>{c.autostart_call});
    EXPECT_EQ(autostart_enabled(fx()), c.stored.startWithWindows);
}

// Keys absent from data take their defaults, not the file's values, and unknown keys are ignored.
// An array fills fields in order, so ["F9",false] gives hotkey F9 and copyLinkAfterUpload false.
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
    const std::string prefix = "invalid args `data` for command `save_config`: ";
    // Wrong types, null, bare scalars and an array of seven entries are all refused. Each text
    // starts with the fixed prefix followed by the reader's reason.
    for (const char* data : {R"({"agentMode":"false"})", R"({"startWithWindows":null})", R"({"hotkey":9})", "null",
                             "1", R"("x")", "true", R"(["F9",true,true,"png",false,true,false])"}) {
        SCOPED_TRACE(data);
        const std::string error = error_of(invoke("save_config", {{"data", Json::parse(data)}}));
        EXPECT_TRUE(error.starts_with(prefix)) << error;
        EXPECT_GT(error.size(), prefix.size()) << "the reader's reason is missing";
    }
    EXPECT_EQ(error_of(invoke("save_config", {{"startWithWindows", true}})),
              prefix + "command save_config missing required key data");
    EXPECT_EQ(error_of(fx().windows->invoke_bytes("config", "save_config", Bytes{'{', '}'})),
              prefix + "command save_config expected a value for key data but the IPC call used a bytes payload");
    // No refusal reached autostart, and the file is unchanged.
    EXPECT_TRUE(autostart_calls(fx()).empty());
    EXPECT_EQ(read_bytes(settings_path()), write_json_pretty(before));
}

TEST_F(SettingsCommandTest, FailingStartAtLoginIsIgnored) {
    // The autostart call is made and fails, yet the save answers success and writes the file.
    fx().autostart->fail = true;
    const auto answer = run_task(save_config(app(), with([](Config& c) { c.startWithWindows = true; })));
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, kSuccess);
    EXPECT_EQ(autostart_calls(fx()), std::vector<std::string>{"enable"});
    EXPECT_TRUE(vistrel::config::load_config().startWithWindows);
}

TEST_F(SettingsCommandTest, UnwritableFolderAnswersTheSystemTextAfterSwitchingStartAtLogin) {
    // A file where the folder belongs makes the write fail with the system's text. Autostart was
    // already enabled by then, which shows the order.
    write_bytes(home() / "com.vistrel.desktop", "a file where the folder belongs");
    const auto answer = invoke("save_config", {{"data", {{"startWithWindows", true}}}});
    EXPECT_EQ(error_of(answer), "Not a directory");
    EXPECT_EQ(autostart_calls(fx()), std::vector<std::string>{"enable"});
    EXPECT_TRUE(autostart_enabled(fx()));
}

// Each save is read back by the next get_config. Autostart gets one call per save: disable, then
// enable.
TEST_F(SettingsCommandTest, EachSaveIsWhatGetConfigAnswersNext) {
    const Config first = with([](Config& c) { c.agentMode = true; });
    const Config second = with([](Config& c) { c.startWithWindows = true; });
    EXPECT_EQ(*run_task(save_config(app(), first)), kSuccess);
    EXPECT_EQ(json_of(invoke("get_config")), as_answer(first));
    EXPECT_EQ(*run_task(save_config(app(), second)), kSuccess);
    EXPECT_EQ(json_of(invoke("get_config")), as_answer(second));
    EXPECT_EQ(autostart_calls(fx()), (std::vector<std::string>{"disable", "enable"}));
}

}  // namespace
