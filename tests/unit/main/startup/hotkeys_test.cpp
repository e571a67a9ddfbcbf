/*
 * Tests register_hotkeys on the test platform: which global shortcuts it registers, the
 * shell-target log records it writes, the tray tooltip it sets and the warning it raises. It also
 * tests what pressing a registered shortcut starts. A parameterised decision table varies the
 * stored hotkey and the combinations another program already holds. Separate fixtures cover
 * registering twice, running without a tray icon, and pressing the fallback or the primary stroke.
 * The tray is created on the main thread in SetUp before any registration, and register_now also
 * runs on the main thread.
 */
#include <gtest/gtest.h>

#include "main/startup/hotkeys.hpp"
#include "startup_fixture.hpp"
#include "tray/create_tray.hpp"

namespace vistrel::app::test {
namespace {

struct HotkeyCase {
    const char* name;
    std::optional<std::string> configured;  // nothing: no settings file
    // Combinations registered by another program before register_now, so this program's attempt to
    // register them is refused.
    std::vector<std::string> held_elsewhere;
    // The shortcuts expected to be registered, in order.
    std::vector<std::string> registered;
    // The shell-target records expected, in the order written.
    std::vector<std::string> records;
    std::string tooltip;
    // Whether the kNoPrimaryHotkey notification is expected, which happens when neither the stored
    // combination nor PrintScreen could be registered.
    bool warned;
};

void PrintTo(const HotkeyCase& c, std::ostream* out) { *out << c.name; }

class RegisterHotkeys : public StartupFixture, public ::testing::WithParamInterface<HotkeyCase> {
protected:
    // The tooltip is set only on an existing tray icon, so the tray is made before each
    // registration.
    void SetUp() override { ASSERT_TRUE(t->on_main([&] { return tray::create_tray(app()); }).ok()); }
    void register_now() {
        t->on_main([&] { register_hotkeys(app()); });
    }
};

// The table shows the order of attempts. The stored combination is tried first, and PrintScreen is
// used when the stored text is empty, unparsable or refused. Ctrl+Shift+S is then added as the
// fallback unless it was already the primary. The record and the tooltip show the stored text as
// written, while the registered shortcut is parsed.
TEST_P(RegisterHotkeys, DecisionTable) {
    const auto& c = GetParam();
    if (c.configured) {
        config::Config settings;
        settings.hotkey = *c.configured;
        write_settings(settings);
    }
    for (const auto& text : c.held_elsewhere) hold_elsewhere(text);
    register_now();

    std::vector<Shortcut> expected;
    for (const auto& text : c.registered) expected.push_back(shortcut(text));
    EXPECT_EQ(registered(), expected);
    EXPECT_EQ(shell_records(), c.records);
    // Refusals and fallbacks are all logged at Info, so no case in the table writes a warning or
    // error record.
    for (const auto& r : log.records()) EXPECT_EQ(r.level, vistrel::log::Level::Info) << r.message;
    EXPECT_EQ(tooltip(), c.tooltip);
    // With no primary shortcut, the tooltip names only the fallback, even when the fallback was
    // refused as well.
    EXPECT_EQ(notifications(), c.warned ? Notes{kNoPrimaryHotkey} : Notes{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterHotkeys,
    ::testing::Values(
        HotkeyCase{"configured_registers",
                   "Ctrl+Alt+P",
                   {},
                   {"Ctrl+Alt+P", "Ctrl+Shift+S"},
                   {"atalho registrado: Ctrl+Alt+P", "atalho fallback registrado: Ctrl+Shift+S"},
                   "Vistrel \u2014 Ctrl+Alt+P ou Ctrl+Shift+S",
                   false},
        HotkeyCase{"configured_text_kept_as_stored",
                   "ctrl + alt+p",
                   {},
                   {"Ctrl+Alt+P", "Ctrl+Shift+S"},
                   {"atalho registrado: ctrl + alt+p", "atalho fallback registrado: Ctrl+Shift+S"},
                   "Vistrel \u2014 ctrl + alt+p ou Ctrl+Shift+S",
                   false},
        HotkeyCase{"configured_refused_printscreen_registers",
                   "Ctrl+Alt+P",
                   {"Ctrl+Alt+P"},
                   {"PrintScreen", "Ctrl+Shift+S"},
                   {"atalho registrado: PrintScreen", "atalho fallback registrado: Ctrl+Shift+S"},
                   "Vistrel \u2014 PrintScreen ou Ctrl+Shift+S",
                   false},
        HotkeyCase{"configured_unparsable",
                   "Ctrl+Banana",
                   {},
                   {"PrintScreen", "Ctrl+Shift+S"},
                   {"atalho registrado: PrintScreen", "atalho fallback registrado: Ctrl+Shift+S"},
                   "Vistrel \u2014 PrintScreen ou Ctrl+Shift+S",
                   false},
        HotkeyCase{"configured_empty",
                   "",
                   {},
                   {"PrintScreen", "Ctrl+Shift+S"},
                   {"atalho registrado: PrintScreen", "atalho fallback registrado: Ctrl+Shift+S"},
                   "Vistrel \u2014 PrintScreen ou Ctrl+Shift+S",
                   false},
        HotkeyCase{"configured_and_printscreen_refused",
                   "Ctrl+Alt+P",
                   {"Ctrl+Alt+P", "PrintScreen"},
                   {"Ctrl+Shift+S"},
                   {"atalho fallback registrado: Ctrl+Shift+S"},
                   "Vistrel \u2014 Ctrl+Shift+S",
                   true},
        HotkeyCase{"configured_is_the_fallback",
                   "Ctrl+Shift+S",
                   {},
                   {"Ctrl+Shift+S"},
                   {"atalho registrado: Ctrl+Shift+S"},
                   "Vistrel \u2014 Ctrl+Shift+S ou Ctrl+Shift+S",
                   false},
        HotkeyCase{"default_with_printscreen_held_elsewhere",
                   std::nullopt,
                   {"PrintScreen"},
                   {"Ctrl+Shift+S"},
                   {"atalho fallback registrado: Ctrl+Shift+S"},
                   "Vistrel \u2014 Ctrl+Shift+S",
                   true},
        HotkeyCase{"everything_refused",
                   std::nullopt,
                   {"PrintScreen", "Ctrl+Shift+S"},
                   {},
                   {},
                   "Vistrel \u2014 Ctrl+Shift+S",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

class HotkeyRegistration : public RegisterHotkeys {};

// A second run finds both combinations already held by this program. It keeps them without
// registering again or writing new records, and the tooltip still shows the default pair because
// no settings file exists.
TEST_F(HotkeyRegistration, CombinationHeldByThisProgramWinsWithoutRegisteringAgain) {
    register_now();
    const auto first = registered();
    const auto records = shell_records();
    register_now();
    EXPECT_EQ(registered(), first);
    EXPECT_EQ(shell_records(), records);
    EXPECT_EQ(tooltip(), "Vistrel \u2014 PrintScreen ou Ctrl+Shift+S");
}

TEST_F(HotkeyRegistration, WithoutATrayIconTheTooltipIsLeftAlone) {
    // Without a tray icon, registration still gets both shortcuts, and the tray id stays empty
    // because no icon was made.
    start_app();  // no tray created in this one
    register_now();
    EXPECT_EQ(registered().size(), 2u);
    std::lock_guard lock(fx().tray->mutex);
    EXPECT_TRUE(fx().tray->id.empty());
}

class HotkeyPress : public RegisterHotkeys {};

// In this setup, pressing Ctrl+Shift+S logs "disparado" twice at Debug and starts two captures.
// Exactly one runs, and the other is refused because a capture is already under way.
TEST_F(HotkeyPress, FallbackStrokeLogsTwiceAndStartsTwoCapturesOfWhichOneRuns) {
    register_now();
    fx().hotkeys->press(shortcut("Ctrl+Shift+S"));
    // The two capture starts finish asynchronously, so the test waits until both have ended one
    // way or the other before counting.
    ASSERT_TRUE(TestApp::eventually([&] { return captures() + refusals() == 2; }));
    EXPECT_EQ(captures(), 1u);
    EXPECT_EQ(refusals(), 1u);
    const auto records = log.records();
    const auto fired = std::count_if(records.begin(), records.end(), [](const vistrel::log::Record& r) {
        return r.level == vistrel::log::Level::Debug && r.target == vistrel::log::kShell &&
               r.message == "atalho Ctrl+Shift+S disparado";
    });
    EXPECT_EQ(fired, 2);
}

TEST_F(HotkeyPress, PrimaryStrokeStartsTwoCapturesWithoutARecordOfItsOwn) {
    // Covers PrintScreen and a stored value equal to the fallback. In both, one press of the
    // primary stroke starts two captures, of which one runs.
    for (const char* configured : {"PrintScreen", "Ctrl+Shift+S"}) {
        SCOPED_TRACE(configured);
        // Starts a fresh app for each stored value, so the first round's settings and shortcuts do
        // not carry over.
        start_app();
        config::Config settings;
        settings.hotkey = configured;
        write_settings(settings);
        register_now();
        const auto before = shell_records();
        // Refusals from earlier rounds are subtracted, so the wait counts only this press's two
        // capture starts.
        const auto refused_before = refusals();
        fx().hotkeys->press(shortcut(configured));
        ASSERT_TRUE(TestApp::eventually([&] { return captures() + refusals() - refused_before == 2; }));
        EXPECT_EQ(captures(), 1u);
        // The press adds no shell record, unlike the fallback stroke, which logs "disparado".
        EXPECT_EQ(shell_records(), before);
    }
}

}  // namespace
}  // namespace vistrel::app::test
