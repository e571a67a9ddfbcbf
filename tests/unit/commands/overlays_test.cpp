/*
 * Tests overlay windows end to end against the fake window system. overlay_window_builder turns
 * one monitor's pixel geometry into window options. preload lists the monitors, creates or adopts
 * one overlay per monitor on the main thread, and appends each label to the shared overlay_labels.
 * reset_capture_session closes the recorded windows, empties five members of the capture state and
 * schedules a later preload. It also holds back the release of capture memory until
 * kCaptureMemoryKept has passed with no capture under way. The tests read the window history, the
 * created and closed lists, the state snapshots and counts of log lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "capture_fixture.hpp"
#include "commands/overlay_window.hpp"

namespace vistrel::commands::test {

// Each row traces division by the scale: at 2.0, x 2560 becomes 1280 and width 2560 becomes 1280.
// Negative origins keep their sign. Factors of one or below, and NaN, leave pixels as they are. At
// 1.25, 1366 gives 1092.8 with no rounding. A float 1.1 is divided exactly as widened to double.
TEST(OverlayWindow, PositionAndSizeAreInLogicalUnitsForFactorsAboveOne) {
    const struct {
        double scale;
        std::int32_t x, y;
        std::uint32_t width, height;
        double logical_x, logical_y, logical_width, logical_height;
    } cases[] = {
        {1.5, 0, 0, 2880, 1620, 0.0, 0.0, 1920.0, 1080.0},
        {2.0, 2560, 400, 2560, 1440, 1280.0, 200.0, 1280.0, 720.0},
        {2.0, -2560, -1440, 2560, 1440, -1280.0, -720.0, 1280.0, 720.0},
        {0.75, 1920, 0, 1024, 768, 1920.0, 0.0, 1024.0, 768.0},  // a factor below one keeps pixels
        {std::numeric_limits<double>::quiet_NaN(), -1280, 200, 1280, 1024, -1280.0, 200.0, 1280.0, 1024.0},
        {1.25, 2560, 0, 1366, 768, 2048.0, 0.0, 1092.8, 614.4},  // no rounding
        {static_cast<double>(1.1f), 0, 0, 1920, 1080, 0.0, 0.0, 1920.0 / static_cast<double>(1.1f),
         1080.0 / static_cast<double>(1.1f)},
    };
    for (const auto& c : cases) {
        const PreloadEntry entry{
            .label = "overlay-3",
            .geometry = {.x = c.x, .y = c.y, .width = c.width, .height = c.height, .scale_factor = c.scale}};
        // Only the options are read: no window is built here, so no fake platform is needed.
        const auto options = overlay_window_builder(entry).options();
        // Stops this row if either pair is unset, since the checks below dereference both.
        ASSERT_TRUE(options.position && options.inner_size);
        // Streaming the factor tags a failure with its row, and NaN prints as nan.
        EXPECT_DOUBLE_EQ(options.position->first, c.logical_x) << c.scale;
        EXPECT_DOUBLE_EQ(options.position->second, c.logical_y) << c.scale;
        EXPECT_DOUBLE_EQ(options.inner_size->first, c.logical_width) << c.scale;
        EXPECT_DOUBLE_EQ(options.inner_size->second, c.logical_height) << c.scale;
    }
}

TEST(OverlayWindow, TransparentUndecoratedOnTopUnfocusedAndUntitled) {
    // Position and scale take their defaults here, so only the fixed flags, page path and missing
    // title are under test.
    const auto o = overlay_window_builder({.label = "overlay-0", .geometry = {.width = 800, .height = 600}}).options();
    EXPECT_EQ(o.label, "overlay-0");
    EXPECT_EQ(o.page, "windows/overlay.html");
    EXPECT_FALSE(o.title.has_value());
    EXPECT_TRUE(o.transparent);
    EXPECT_FALSE(o.decorations);
    EXPECT_TRUE(o.always_on_top);
    EXPECT_TRUE(o.skip_taskbar);
    EXPECT_FALSE(o.resizable);
    EXPECT_FALSE(o.focused);
    EXPECT_FALSE(o.shadow);
    EXPECT_TRUE(o.visible);
}

class Preload : public CaptureFixture {
protected:
    // The second monitor is 32 by 24 pixels at scale 2, so its overlay must come out 16 by 12
    // logical units. Labels follow list order: overlay-0, then overlay-1.
    void SetUp() override { set_monitors({monitor("left", 0, 64, 48), monitor("right", 64, 32, 24, 2.0f)}); }
};

TEST_F(Preload, CreatesClickThroughWindowsOnTheMainThreadFromAWorker) {
    // preload runs on a worker thread and get() waits for it and rethrows. Every window change
    // must still carry the main thread's id, so preload has to hand creation over and return only
    // once it is done.
    std::async(std::launch::async, [this] { preload(app()); }).get();

    EXPECT_EQ(windows().created(), (std::vector<std::string>{"overlay-0", "overlay-1"}));
    EXPECT_EQ(state->overlay_labels.snapshot(), (std::vector<std::string>{"overlay-0", "overlay-1"}));
    const auto main = main_thread();
    // Each history entry records the thread that made the change.
    for (const auto& change : windows().history()) EXPECT_EQ(change.thread, main) << change.label;
    for (const char* label : {"overlay-0", "overlay-1"}) {
        const auto window = windows().window(label);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->click_through);
        EXPECT_FALSE(window->focused);
    }
    // 32 / 2 and 24 / 2, the right monitor's pixels in logical units.
    EXPECT_EQ(windows().window("overlay-1")->options.inner_size, std::make_pair(16.0, 12.0));
    // Exactly one creation log line per overlay.
    EXPECT_EQ(count(Level::Info, "preload: overlay overlay-0 criado"), 1u);
    EXPECT_EQ(count(Level::Info, "preload: overlay overlay-1 criado"), 1u);
}

TEST_F(Preload, AdoptsAnExistingWindowUntouchedAndRecordsEachLabelOnce) {
    ASSERT_TRUE(windows().build_webview_window(new_window_builder("overlay-0", "windows/other.html").options()));
    // overlay-1 is seeded with no window behind it. Recording only appends, so the label appears
    // twice once preload creates the window.
    state->overlay_labels.set({"overlay-1"});
    state->capturing.set(true);
    state->screenshots.with([](auto& shots) { shots["overlay-0"] = {1, 2, 3}; });

    preload_on_main();  // adopts overlay-0; creates overlay-1, whose label was already there
    preload_on_main();  // both exist and are recorded: nothing changes

    EXPECT_EQ(windows().created(), (std::vector<std::string>{"overlay-0", "overlay-1"}));
    // The adopted window keeps its own page and is not made click-through.
    EXPECT_EQ(windows().window("overlay-0")->options.page, "windows/other.html");
    EXPECT_FALSE(windows().window("overlay-0")->click_through);
    // The second run found both windows and both labels, so it appended nothing.
    EXPECT_EQ(state->overlay_labels.snapshot(), (std::vector<std::string>{"overlay-1", "overlay-0", "overlay-1"}));
    // Adopting a window writes no creation line.
    EXPECT_EQ(count(Level::Info, "preload: overlay overlay-0 criado"), 0u);
    // Nothing else of the state is its business.
    EXPECT_TRUE(capturing());
    EXPECT_EQ(copy_entry(state->screenshots, "overlay-0"), (Bytes{1, 2, 3}));
}

// Three runs: a failed creation logs the window system's text and records only overlay-1. A
// monitor listing failure logs its text and creates nothing. An empty list logs a warning.
TEST_F(Preload, FailuresAreLoggedAndOnlyWindowsItHasAreRecorded) {
    windows().fail_create.insert("overlay-0");
    preload_on_main();
    EXPECT_EQ(count(Level::Error, "preload: erro ao criar overlay-0: cannot create window overlay-0"), 1u);
    EXPECT_EQ(state->overlay_labels.snapshot(), (std::vector<std::string>{"overlay-1"}));

    {
        // The fake screens are read under this mutex, so changes take it as well.
        std::lock_guard lock(screens().mutex);
        screens().list_failure = "XRandR indisponível";
    }
    preload_on_main();
    EXPECT_EQ(count(Level::Error, "preload: erro ao listar monitores: XRandR indisponível"), 1u);

    {
        std::lock_guard lock(screens().mutex);
        screens().list_failure.reset();
        screens().monitors.clear();
    }
    preload_on_main();
    EXPECT_EQ(count(Level::Warn, "preload: nenhum monitor detectado"), 1u);
    // Only the first run created anything: the later runs stopped at the monitor list.
    EXPECT_EQ(windows().created(), (std::vector<std::string>{"overlay-1"}));
    EXPECT_EQ(state->overlay_labels.snapshot(), (std::vector<std::string>{"overlay-1"}));
}

class Reset : public Preload {};

// After preload, labels hold overlay-0, overlay-1, overlay-0 and overlay-9. Each window must close
// once, duplicates are skipped, and a label with no window closes nothing.
TEST_F(Reset, ClosesRecordedWindowsClearsAllFiveMembersAndPreloadsLater) {
    preload_on_main();
    state->overlay_labels.with([](auto& labels) { labels.push_back("overlay-0"); labels.push_back("overlay-9"); });
    state->ready_overlays.set({"overlay-0", "overlay-1"});
    state->screenshots.with([](auto& shots) { shots["overlay-0"] = {1}; });
    state->screenshot_metas.with([](auto& metas) {
        metas["overlay-0"] = ScreenshotMeta{.geometry = {.width = 64, .height = 48}, .safe_bottom = 48.0};
    });
    state->capturing.set(true);

    const auto reset_at = std::chrono::steady_clock::now();
    reset_capture_session(app());

    EXPECT_EQ(windows().closed(), (std::vector<std::string>{"overlay-0", "overlay-1"}));
    EXPECT_TRUE(state->overlay_labels.snapshot().empty());
    EXPECT_TRUE(state->ready_overlays.snapshot().empty());
    EXPECT_TRUE(state->screenshots.snapshot().empty());
    EXPECT_TRUE(state->screenshot_metas.snapshot().empty());
    EXPECT_FALSE(capturing());

    // The scheduled preload refills the labels; wait until both overlays are recorded again.
    ASSERT_TRUE(TestApp::eventually([&] { return state->overlay_labels.snapshot().size() == 2; }));
    const auto created = changes(WindowChange::Kind::Created);
    // Two creations from the first preload and two from the scheduled one.
    ASSERT_EQ(created.size(), 4u);
    // The first creation after the reset comes no sooner than kPreloadDelay.
    EXPECT_GE(created[2].at - reset_at, kPreloadDelay);
    EXPECT_TRUE(windows().window("overlay-0") && windows().window("overlay-1"));
}

// What made a capture fast is kept while captures follow one another: only the end of the last
// one lets it go, kCaptureMemoryKept later.
TEST_F(Reset, CaptureMemoryGoesOnceNoCaptureHasComeForAWhile) {
    // Reads the release counter under the window system's mutex.
    const auto releases = [&] {
        std::lock_guard lock(windows().mutex);
        return windows().capture_memory_releases;
    };
    const auto started = std::chrono::steady_clock::now();
    reset_capture_session(app());
    // The second capture ends halfway through the first one's keeping time.
    const auto next_capture_ended = started + kCaptureMemoryKept / 2;
    std::this_thread::sleep_until(next_capture_ended);
    // Setting capturing and resetting again marks a second capture's end, which restarts the
    // keeping time from this point.
    state->capturing.set(true);
    reset_capture_session(app());
    // 500 ms past the first end's deadline, a release would already have happened if that timer
    // still counted.
    std::this_thread::sleep_until(started + kCaptureMemoryKept + std::chrono::milliseconds(500));
    EXPECT_EQ(releases(), 0) << "let go while another capture came";
    EXPECT_TRUE(TestApp::eventually([&] { return releases() == 1; }));
    // The release came no earlier than kCaptureMemoryKept after the second end.
    EXPECT_GE(std::chrono::steady_clock::now(), next_capture_ended + kCaptureMemoryKept);
}

TEST_F(Reset, CaptureMemoryStaysWhileACaptureIsUnderWay) {
    reset_capture_session(app());
    // capturing stays true through the whole wait, so no release may follow the reset.
    state->capturing.set(true);  // a capture began and has not ended
    std::this_thread::sleep_for(kCaptureMemoryKept + std::chrono::milliseconds(500));
    std::lock_guard lock(windows().mutex);
    EXPECT_EQ(windows().capture_memory_releases, 0);
}

TEST_F(Reset, WithoutAnyWindowStillClearsAndSchedulesPreload) {
    state->capturing.set(true);
    // The recorded label has no window, so the reset closes nothing yet still clears capturing and
    // schedules preload, which creates both overlays.
    state->overlay_labels.set({"overlay-0"});
    reset_capture_session(app());
    EXPECT_FALSE(capturing());
    EXPECT_TRUE(windows().closed().empty());
    EXPECT_TRUE(TestApp::eventually([&] { return windows().created().size() == 2; }));
}

}  // namespace vistrel::commands::test
