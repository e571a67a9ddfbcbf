/*
 * Tests reading settings in two ways: load_config from the file in a fresh settings folder, and
 * read_config_value on an already-parsed JSON value. The file cases show that any defect yields
 * the full default record. Defects include a duplicate key, a wrong type, invalid UTF-8, a leading
 * mark or trailing text, while unknown keys are skipped and trailing whitespace is allowed. The
 * argument cases refuse a bad value with a reason instead. Expected records come from with(),
 * which edits a copy of the defaults.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "config/config.hpp"
#include "config/config_file.hpp"
#include "settings_folder.hpp"

namespace {

using vistrel::config::Config;
using vistrel::config::default_config;
using vistrel::config::load_config;
using vistrel::testing::SettingsFolderTest;

// Takes a plain function pointer, so only captureless lambdas fit. Starting from default_config
// means only the members the lambda sets differ from the defaults.
Config with(void (*change)(Config&)) {
    Config config = default_config();
    change(config);
    return config;
}

struct FileCase {
    const char* name;
    std::string bytes;
    Config expected;
};

// Makes gtest print the case name rather than the raw bytes and record.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

// Combines the per-test settings folder with the file cases.
class LoadConfigFile : public SettingsFolderTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoadConfigFile, GivesStoredSettingsOrAllDefaults) {
    vistrel::testing::write_bytes(settings_path(), GetParam().bytes);
    EXPECT_EQ(load_config(), GetParam().expected);
    // Loading must not rewrite, normalise or remove the file.
    EXPECT_EQ(vistrel::testing::read_bytes(settings_path()), GetParam().bytes) << "reading changed the file";
}

// Built during static initialisation, before any test runs.
const Config kDefaults = default_config();
const Config kF9 = with([](Config& c) { c.hotkey = "F9"; });
const Config kAgent = with([](Config& c) { c.agentMode = true; });

// Duplicate keys refuse the record even when both values agree. One bad value, as in
// OneBadValueDropsTheRest, discards the good hotkey too. Keys are case-sensitive, so "Hotkey" is
// skipped as unknown while agentMode applies. Arrays fill members in declared order, so two
// elements set hotkey and copyLinkAfterUpload, six set all of them, and seven are refused. In
// NulAfterBrace the length 34 is 15 bytes of the first object, the NUL and 18 bytes of the second,
// so the embedded NUL is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadConfigFile,
    ::testing::Values(
        FileCase{"EmptyObject", "{}", kDefaults},
        FileCase{"EmptyArray", "[]", kDefaults},
        FileCase{"HotkeyAlone", R"({"hotkey":"F9"})", kF9},
        FileCase{"HotkeyTwice", R"({"hotkey":"F9","hotkey":"F10"})", kDefaults},
        FileCase{"HotkeyTwiceEqual", R"({"hotkey":"F9","hotkey":"F9"})", kDefaults},
        FileCase{"AgentModeAsString", R"({"agentMode":"true"})", kDefaults},
        FileCase{"AgentModeNull", R"({"agentMode":null})", kDefaults},
        FileCase{"AgentModeNumber", R"({"agentMode":1})", kDefaults},
        FileCase{"OneBadValueDropsTheRest", R"({"hotkey":"F9","agentMode":1})", kDefaults},
        FileCase{"CapitalHotkeyIsForeign", R"({"Hotkey":"F9","agentMode":true})", kAgent},
        FileCase{"ForeignNestedValues", R"({"x":{"a":[1,{"b":null}]},"agentMode":true,"y":[[],{}],"x":0})", kAgent},
        FileCase{"TwoElementArray", R"(["F9",false])",
                 with([](Config& c) { c.hotkey = "F9"; c.copyLinkAfterUpload = false; })},
        FileCase{"SixElementArray", R"(["Ctrl+Alt+P",false,false,"jpg",true,true])", vistrel::testing::all_changed()},
        FileCase{"SevenElementArray", R"(["F9",true,true,"png",false,false,null])", kDefaults},
        FileCase{"AllKeysAnyOrder",
                 R"({"startWithWindows":true,"agentMode":true,"imageFormat":"jpg","showNotification":false,)"
                 R"("copyLinkAfterUpload":false,"hotkey":"Ctrl+Alt+P"})",
                 vistrel::testing::all_changed()},
        FileCase{"NonAsciiHotkey", "{\"hotkey\":\"Ctrl+\xC3\xA7\"}", with([](Config& c) { c.hotkey = "Ctrl+\xC3\xA7"; })},
        FileCase{"ByteOrderMark", "\xEF\xBB\xBF{\"hotkey\":\"F9\"}", kDefaults},
        FileCase{"NotUtf8", "{\"hotkey\":\"F\xE9\"}", kDefaults},
        FileCase{"NotUtf8InForeignKey", "{\"\xE9\":1,\"hotkey\":\"F9\"}", kDefaults},
        FileCase{"Empty", "", kDefaults},
        FileCase{"OnlyWhitespace", " \r\n\t", kDefaults},
        FileCase{"TextAfterBrace", R"({"hotkey":"F9"}x)", kDefaults},
        FileCase{"NulAfterBrace", std::string("{\"hotkey\":\"F9\"}\0{\"agentMode\":true}", 34), kDefaults},
        FileCase{"WhitespaceAfterBrace", "{\"hotkey\":\"F9\"}  \r\n\n\t", kF9},
        FileCase{"TopLevelString", R"("F9")", kDefaults},
        FileCase{"TrailingComma", R"({"hotkey":"F9",})", kDefaults},
        FileCase{"Comment", "{\"hotkey\":\"F9\"} // note", kDefaults}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading a missing file must create neither the file nor its parent folder.
TEST_F(SettingsFolderTest, MissingFileGivesDefaultsAndIsNotCreated) {
    EXPECT_EQ(load_config(), default_config());
    EXPECT_FALSE(std::filesystem::exists(settings_path()));
    EXPECT_FALSE(std::filesystem::exists(settings_path().parent_path()));
}

// A directory at the file path reads as defaults rather than as an error.
TEST_F(SettingsFolderTest, FolderAtTheSettingsPathGivesDefaults) {
    std::filesystem::create_directories(settings_path());
    EXPECT_EQ(load_config(), default_config());
}

// The settings command's argument, already parsed from the page's call.
struct ArgumentCase {
    const char* name;
    const char* data;
    std::optional<Config> expected;  // empty: refused
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

// No settings folder is needed because the value is handed over already parsed.
class ReadConfigArgument : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ReadConfigArgument, ReadsObjectOrArrayFormStrictly) {
    // json::parse would throw on malformed text; every case is valid JSON, so only
    // read_config_value's checks are exercised.
    auto read = vistrel::config::read_config_value(nlohmann::json::parse(GetParam().data));
    if (!GetParam().expected) {
        // On an unexpected success, prints the record that was wrongly accepted.
        EXPECT_FALSE(read.ok()) << "read as " << ::testing::PrintToString(*read);
        return;
    }
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, *GetParam().expected);
}

// Members missing from an object take their defaults, not any earlier value. So four booleans
// without a hotkey give the default hotkey, as PageFourBooleansResetHotkey shows. A string for a
// boolean, a null hotkey, an extra array element, or a top-level string, null or boolean is
// refused here. In the file form these would fall back to defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadConfigArgument,
    ::testing::Values(
        ArgumentCase{"OnlyStartAtLogin", R"({"startWithWindows":true})",
                     with([](Config& c) { c.startWithWindows = true; })},
        ArgumentCase{"HotkeyAndFourBooleans",
                     R"({"hotkey":"F9","copyLinkAfterUpload":true,"showNotification":false,"agentMode":true,)"
                     R"("startWithWindows":false})",
                     with([](Config& c) { c.hotkey = "F9"; c.showNotification = false; c.agentMode = true; })},
        ArgumentCase{"PageFourBooleansResetHotkey",
                     R"({"copyLinkAfterUpload":true,"showNotification":true,"agentMode":false,)"
                     R"("startWithWindows":false})",
                     kDefaults},
        ArgumentCase{"TwoElementArray", R"(["Ctrl+F9",false])",
                     with([](Config& c) { c.hotkey = "Ctrl+F9"; c.copyLinkAfterUpload = false; })},
        ArgumentCase{"ForeignKeysSkipped", R"({"theme":{"dark":true},"agentMode":true})", kAgent},
        ArgumentCase{"AgentModeAsString", R"({"agentMode":"false"})", std::nullopt},
        ArgumentCase{"HotkeyNull", R"({"hotkey":null})", std::nullopt},
        ArgumentCase{"SevenElementArray", R"(["F9",true,true,"png",false,false,1])", std::nullopt},
        ArgumentCase{"String", R"("F9")", std::nullopt},
        ArgumentCase{"Null", "null", std::nullopt},
        ArgumentCase{"Boolean", "true", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigArgument, RefusalCarriesAShortReason) {
    auto read = vistrel::config::read_config_value(nlohmann::json::parse(R"({"agentMode":"false"})"));
    ASSERT_FALSE(read.ok());
    // The reason names the key, the expected type and the type found.
    EXPECT_EQ(read.error(), "invalid type for `agentMode`: expected a boolean, found a string");
}

// Compact output has no spaces and follows the members' declared order, not alphabetical order.
TEST(ConfigJson, CompactFormKeepsDeclaredOrder) {
    EXPECT_EQ(vistrel::config::to_json_text(default_config()),
              R"({"hotkey":"PrintScreen","copyLinkAfterUpload":true,"showNotification":true,)"
              R"("imageFormat":"png","agentMode":false,"startWithWindows":false})");
}

}  // namespace
