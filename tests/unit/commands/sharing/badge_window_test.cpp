/*
 * Tests the badge window. create_badge_window opens a fixed-size transparent, click-through,
 * unfocusable window near the lower right corner of the first primary monitor, in logical units.
 * It falls back to a 1920 by 1080 screen when the list fails or holds no primary monitor. A new
 * badge closes the open one first, and close_badge_window closes only the badge its handle came
 * from. show_success_badge creates the badge, sends show-success to every page and closes it once
 * kSuccessLinger has passed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/sharing/badge_window.hpp"
#include "run_task.hpp"
#include "support/test_platform.hpp"

namespace {

using namespace vistrel::shell;
using vistrel::commands::BadgeWindow;
using vistrel::commands::close_badge_window;
using vistrel::commands::create_badge_window;
using vistrel::commands::kSuccessLinger;
using vistrel::commands::show_success_badge;
using vistrel::commands::test::finish;
using vistrel::testing::TestApp;
using vistrel::testing::WindowChange;

class BadgeWindowTest : public ::testing::Test {
protected:
    // Owns the fake platform; the helpers reach its windows and screens through it.
    TestApp t;

    const AppHandle& app() { return t.app(); }
    vistrel::testing::TestWindowSystem& windows() { return *t.fx().windows; }

    // Sets the monitors and the listing failure together under the screens mutex.
    void set_monitors(std::vector<MonitorRecord> monitors, std::optional<std::string> failure = std::nullopt) {
        std::lock_guard lock(t.fx().screens->mutex);
        t.fx().screens->monitors = std::move(monitors);
        t.fx().screens->list_failure = std::move(failure);
    }

    // Reduces the history to kind and label pairs, in order.
    std::vector<std::pair<WindowChange::Kind, std::string>> changes() {
        std::vector<std::pair<WindowChange::Kind, std::string>> out;
        for (const auto& change : windows().history()) out.emplace_back(change.kind, change.label);
        return out;
    }
};

TEST_F(BadgeWindowTest, OpensAClickThroughUnfocusableWindowAboveTheLowerRightCorner) {
    set_monitors({{"left", 0, 0, 1280, 1024, 1.0f, false}, {"main", 1280, 0, 2880, 1620, 1.5f, true}});
    ASSERT_TRUE(create_badge_window(app()));

    const auto badge = windows().window("badge");
    ASSERT_TRUE(badge);
    const WindowOptions& options = badge->options;
    EXPECT_EQ(options.label, "badge");
    EXPECT_EQ(options.page, "windows/upload-badge.html");
    // The badge's 160 by 40 place, with room around it for the page's shadow and a longer text.
    EXPECT_EQ(options.inner_size, std::make_pair(60.0 + 160 + 16, 12.0 + 40 + 24));
    // The place 16 units from the primary monitor's right edge and 56 above its bottom edge, in
    // logical units: its pixels divided by its scale.
    ASSERT_TRUE(options.position);
    // (1280 + 2880) / 1.5 is 2773.33. Less the 160 badge width, the 16 margin and the 60 left
    // padding, that leaves 2537.33.
    EXPECT_DOUBLE_EQ(options.position->first, (1280.0 + 2880.0) / 1.5 - 160 - 16 - 60);
    // 1620 / 1.5 is 1080. Less the 40 height, 16, 40 and the 12 top padding, that leaves 972.
    EXPECT_DOUBLE_EQ(options.position->second, 1620.0 / 1.5 - 40 - 16 - 40 - 12);
    EXPECT_EQ(options.title, std::nullopt);
    EXPECT_TRUE(options.visible);
    EXPECT_TRUE(options.transparent);
    EXPECT_FALSE(options.decorations);
    EXPECT_TRUE(options.always_on_top);
    EXPECT_TRUE(options.skip_taskbar);
    EXPECT_FALSE(options.resizable);
    EXPECT_FALSE(options.focusable);
    EXPECT_FALSE(options.shadow);
    EXPECT_TRUE(badge->visible);
    EXPECT_FALSE(badge->focused);
    // The window itself, not just its options, must ignore clicks and stay unfocused.
    EXPECT_TRUE(badge->click_through);
}

struct ScreenCase {
    const char* name;
    std::vector<MonitorRecord> monitors;
    std::optional<std::string> list_failure;
};

class BadgeFallbackScreen : public BadgeWindowTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(BadgeFallbackScreen, PlacesTheBadgeOnA1920By1080Screen) {
    set_monitors(GetParam().monitors, GetParam().list_failure);
    ASSERT_TRUE(create_badge_window(app()));
    // 1744 is 1920 - 176 and 984 is 1080 - 96, the same offsets a real monitor gets.
    EXPECT_EQ(windows().window("badge")->options.position, std::make_pair(1744.0 - 60, 984.0 - 12));
}

// A listing failure wins even over a list with a primary monitor, and a lone non-primary monitor
// is not used.
INSTANTIATE_TEST_SUITE_P(
    Screens, BadgeFallbackScreen,
    ::testing::Values(ScreenCase{"MonitorListUnreadable", {{"a", 0, 0, 2560, 1440, 1.0f, true}}, "sem tela"},
                      ScreenCase{"NoPrimaryMonitor", {{"a", 0, 0, 2560, 1440, 1.0f, false}}, std::nullopt},
                      ScreenCase{"NoMonitor", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadgeWindowTest, TheFirstPrimaryMonitorInListOrderCounts) {
    set_monitors({{"a", 0, 0, 800, 600, 1.0f, false},
                  {"b", 800, 0, 1366, 768, 1.0f, true},
                  {"c", 2166, 0, 3840, 2160, 1.0f, true}});
    ASSERT_TRUE(create_badge_window(app()));
    // Monitor b gives 800 + 1366 - 176 - 60 = 1930 and 768 - 96 - 12 = 660; c, also primary, is
    // ignored.
    EXPECT_EQ(windows().window("badge")->options.position, std::make_pair(800.0 + 1366 - 176 - 60, 768.0 - 96 - 12));
}

TEST_F(BadgeWindowTest, ANewBadgeClosesTheOpenOneBeforeItIsCreated) {
    ASSERT_TRUE(create_badge_window(app()));
    ASSERT_TRUE(create_badge_window(app()));
    using Kind = WindowChange::Kind;
    // The close of the old badge comes before the new one is created.
    EXPECT_EQ(changes(), (std::vector<std::pair<Kind, std::string>>{
                             {Kind::Created, "badge"}, {Kind::Closed, "badge"}, {Kind::Created, "badge"}}));
}

TEST_F(BadgeWindowTest, ClosingAReplacedBadgeLeavesTheNewerOneOpen) {
    const auto first = create_badge_window(app());
    const auto second = create_badge_window(app());
    ASSERT_TRUE(first && second);

    // Both badges share one label; the handle tells them apart, so the first handle's close does
    // nothing.
    close_badge_window(app(), *first);
    EXPECT_TRUE(windows().window("badge")) << "the first action's timer closed the second action's badge";
    EXPECT_EQ(windows().closed().size(), 1u);

    close_badge_window(app(), *second);
    EXPECT_FALSE(windows().window("badge"));
    EXPECT_EQ(windows().closed().size(), 2u);
}

TEST_F(BadgeWindowTest, ACreationFailureGivesNothingAndClosingAnOldBadgeThenTouchesNoWindow) {
    const auto first = create_badge_window(app());
    ASSERT_TRUE(first);
    windows().fail_create.insert("badge");
    // A failed creation returns nothing, but the open badge was closed first.
    EXPECT_FALSE(create_badge_window(app()));
    EXPECT_FALSE(windows().window("badge")) << "the open badge is still asked to close";

    windows().fail_create.clear();
    ASSERT_TRUE(windows().build_webview_window(WindowOptions{"badge", "windows/upload-badge.html"}).ok());
    // A window labelled badge made outside create_badge_window is not closed by the old handle.
    close_badge_window(app(), *first);
    EXPECT_TRUE(windows().window("badge"));
}

// Records when the badge task finished, for the timing checks.
Task<std::chrono::steady_clock::time_point> show_then_time(AppHandle app, std::string message) {
    co_await show_success_badge(app, std::move(message));
    co_return std::chrono::steady_clock::now();
}

TEST_F(BadgeWindowTest, SuccessBadgeShowsTheMessageToEveryPageAndClosesNoSoonerThanItsLinger) {
    const auto ended = finish(app(), show_then_time(app(), "Imagem salva!"));

    const auto events = windows().sent_events();
    ASSERT_EQ(events.size(), 1u);
    // No window means the event goes to every page.
    EXPECT_EQ(events[0].window, std::nullopt);
    EXPECT_EQ(events[0].event, "show-success");
    EXPECT_EQ(events[0].payload, Json("Imagem salva!"));
    const auto history = windows().history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, WindowChange::Kind::Created);
    EXPECT_LE(history[0].at, events[0].at);
    EXPECT_EQ(history[1].kind, WindowChange::Kind::Closed);
    // The close comes at least kSuccessLinger after the event and before the task ends.
    EXPECT_GE(history[1].at - events[0].at, kSuccessLinger);
    EXPECT_LE(history[1].at, ended);
}

TEST_F(BadgeWindowTest, SuccessBadgeThatCannotBeCreatedEndsAtOnceWithoutEvent) {
    windows().fail_create.insert("badge");
    const auto started = std::chrono::steady_clock::now();
    const auto ended = finish(app(), show_then_time(app(), "Imagem copiada!"));
    // Without a badge there is no linger wait, no event and no window change.
    EXPECT_LT(ended - started, kSuccessLinger);
    EXPECT_TRUE(windows().sent_events().empty());
    EXPECT_TRUE(windows().history().empty());
}

}  // namespace
