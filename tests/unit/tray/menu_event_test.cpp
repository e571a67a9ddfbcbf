/*
 * Checks that each first-menu id has exactly its own effect, whether capture, config window,
 * update check or exit, and that near-miss ids do nothing. The last test quits while a capture
 * overlay is open and still expects exit code 0.
 */
#include <gtest/gtest.h>

#include "tray/create_tray.hpp"
#include "tray_fixture.hpp"

namespace vistrel::tray::test {
namespace {

// One menu id with the effects expected of it; all false means the click must do nothing.
struct MenuCase {
    const char* id;
    bool captures;
    bool opens_config;
    bool exits;
    bool checks_for_update;
};

// Lets gtest show a case by its id.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << '"' << c.id << '"'; }

class TrayMenuEvent : public TrayFixture, public ::testing::WithParamInterface<MenuCase> {
protected:
    void SetUp() override { ASSERT_TRUE(t.on_main([&] { return create_tray(app()); }).ok()); }
};

TEST_P(TrayMenuEvent, ActsOnExactlyItsOwnIds) {
    const auto& c = GetParam();
    tray().click_menu(c.id);
    if (c.captures) {
        ASSERT_TRUE(TestApp::eventually([&] { return captures() == 1; }));
    }
    // No deployment file here: a check asked for by the user reports the missing connection.
    if (c.checks_for_update) {
        ASSERT_TRUE(TestApp::eventually([&] { return !notifications().empty(); }));
    }
    // Gives tasks a click may have started time to appear before checking that the other effects
    // are absent.
    settle();

    EXPECT_EQ(capture_starts(), c.captures ? 1u : 0u);
    EXPECT_EQ(windows().window("config").has_value(), c.opens_config);
    EXPECT_EQ(exit_codes(), c.exits ? std::vector<int>{0} : std::vector<int>{});
    const std::vector<std::pair<std::string, std::string>> no_connection{
        {"Vistrel", "Sem conexão \u2014 não foi possível verificar atualizações."}};
    EXPECT_EQ(notifications(), c.checks_for_update ? no_connection : decltype(no_connection){});
}

// do_update has no handler in the first menu, and ids are matched exactly, so case or
// trailing-space variants and the empty id do nothing.
INSTANTIATE_TEST_SUITE_P(
    Ids, TrayMenuEvent,
    ::testing::Values(MenuCase{"capture", true, false, false, false}, MenuCase{"config", false, true, false, false},
                      MenuCase{"check_update", false, false, false, true}, MenuCase{"quit", false, false, true, false},
                      MenuCase{"do_update", false, false, false, false}, MenuCase{"Capture", false, false, false, false},
                      MenuCase{"quit ", false, false, false, false}, MenuCase{"", false, false, false, false}),
    [](const auto& info) {
        std::string name;
        // Non-alphanumerics become underscores and the index keeps names apart: "quit " at index 6
        // becomes quit__6; the empty id is named empty.
        for (char ch : std::string(info.param.id)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name.empty() ? std::string("empty") : name + "_" + std::to_string(info.index);
    });

class TrayQuit : public TrayFixture {};

TEST_F(TrayQuit, EndsTheProgramWhileACaptureIsUnderWay) {
    ASSERT_TRUE(t.on_main([&] { return create_tray(app()); }).ok());
    tray().click_menu("capture");
    ASSERT_TRUE(TestApp::eventually([&] { return state->capturing.snapshot() && windows().window("overlay-0"); }));

    tray().click_menu("quit");
    EXPECT_EQ(exit_codes(), std::vector<int>{0});
}

}  // namespace
}  // namespace vistrel::tray::test
