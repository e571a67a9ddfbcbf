/*
 * Tests of the capture command, which copies every monitor and stores one PNG and one meta per
 * overlay label. It then takes one of three paths: it shows the capture on preloaded windows whose
 * pages listen (fast path), adopts windows still loading (adopted path), or closes and remakes
 * them (slow path), as plan_overlays decides. Each test shapes the test screens and window system
 * through CaptureFixture and runs do_start_capture to its end with capture(). It then checks log
 * counts, window history and the AppState maps. Injected failure sets and the capturing flag
 * choose the path under test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "capture_fixture.hpp"
#include "commands/overlay_handoff.hpp"
#include "image/image_decoder.hpp"

namespace vistrel::commands::test {

namespace {

// Debug line logged once for each trigger turned away because the capturing flag is already set;
// with eight racing triggers, seven of them log it.
constexpr const char* kRefused = "do_start_capture: já capturando, ignorado";
// Error line logged when a capture ends because no overlay could show it; the flag, screenshots
// and labels are cleared with it.
constexpr const char* kAbandoned = "do_start_capture: nenhum overlay disponível, captura encerrada";

}  // namespace

class Capture : public CaptureFixture {
protected:
    // Default layout: "left" 64x48 at x 0 with scale 1, and "right" 40x30 at x 64 with scale 1.1f.
    // Some tests call SetUp again to restore this layout after setting another.
    void SetUp() override { set_monitors({monitor("left", 0, 64, 48), monitor("right", 64, 40, 30, 1.1f)}); }

    // Start-up's windows, each page loaded and listening.
    void preload_and_report_ready() {
        // Preload makes overlay-0 and overlay-1 on the main thread; each page then reports ready,
        // so the capture finds both listening and takes the fast path.
        preload_on_main();
        for (const char* label : {"overlay-0", "overlay-1"}) ASSERT_TRUE(report_ready(label));
    }

    // A capture that no page can end is ended at once; the next trigger is not turned away.
    void expect_ended_then_next_capture_runs() {
        // The caller has injected failures that leave no overlay, so this capture must end itself
        // rather than leave the flag set.
        capture();
        EXPECT_EQ(count(Level::Error, kAbandoned), 1u);
        EXPECT_FALSE(capturing());
        EXPECT_TRUE(state->screenshots.snapshot().empty());
        EXPECT_TRUE(state->overlay_labels.snapshot().empty());

        {
            // The lock is needed because the preload that follows the reset may be reading these
            // sets from another thread.
            std::lock_guard lock(windows().mutex);  // the delayed preload may be under way
            windows().fail_create.clear();
            windows().fail_emit.clear();
        }
        // With the failures cleared, the second trigger must not be refused, and the abandon count
        // must stay at 1, so only the first capture was abandoned.
        capture();
        EXPECT_EQ(count(Level::Debug, kRefused), 0u);
        EXPECT_EQ(count(Level::Error, kAbandoned), 1u);
        EXPECT_TRUE(capturing());
        EXPECT_TRUE(copy_entry(state->screenshots, "overlay-1"));
    }

    // Stale entries under a label that no two-monitor capture uses, so a test can tell whether a
    // capture replaced the maps or left them alone.
    void seed_previous_capture() {
        state->screenshots.with([](auto& shots) { shots["overlay-7"] = {7}; });
        state->screenshot_metas.with([](auto& metas) {
            metas["overlay-7"] = ScreenshotMeta{.geometry = {.width = 7, .height = 7}, .safe_bottom = 7.0};
        });
    }
};

// Recreation is forced by a label recorded twice, a recorded label outside this capture's entries,
// or a recorded label made at another geometry. A recorded label that is simply missing does not
// force it, nor does the geometry of a window that is not recorded.
TEST_F(Capture, WindowsAreMadeAnewOnlyWhenARecordedLabelIsNotThisCapturesOrRecordedTwiceOrItsMonitorChanged) {
    const MonitorGeometry left{.width = 64, .height = 48};
    const MonitorGeometry right{.x = 64, .width = 40, .height = 30};
    const std::vector<PreloadEntry> entries{{"overlay-0", left}, {"overlay-1", right}};
    using Made = std::map<std::string, MonitorGeometry>;
    const struct {
        const char* name;
        std::vector<std::string> recorded;
        Made made;
        bool recreate;
    } cases[] = {
        {"all there", {"overlay-0", "overlay-1"}, {}, false},
        {"other order", {"overlay-1", "overlay-0"}, {}, false},
        {"nothing recorded", {}, {}, false},
        {"one missing", {"overlay-1"}, {}, false},
        {"label twice", {"overlay-0", "overlay-0"}, {}, true},
        {"monitor removed", {"overlay-0", "overlay-1", "overlay-2"}, {}, true},
        {"another monitor's", {"overlay-0", "overlay-2"}, {}, true},
        {"made where the monitors are", {"overlay-0", "overlay-1"}, {{"overlay-0", left}, {"overlay-1", right}}, false},
        {"monitor moved since", {"overlay-0"}, {{"overlay-0", {.x = 400, .y = 200, .width = 64, .height = 48}}}, true},
        {"monitor resized since", {"overlay-1"}, {{"overlay-1", {.x = 64, .width = 80, .height = 60}}}, true},
        {"monitor rescaled since", {"overlay-0"}, {{"overlay-0", {.width = 64, .height = 48, .scale_factor = 2.0}}}, true},
        {"only a window not kept changed", {"overlay-0"}, {{"overlay-0", left}, {"overlay-1", left}}, false},
    };
    // Each case uses a fresh AppState, and the plan's snapshot must equal the recorded labels
    // whether or not it recreates.
    for (const auto& c : cases) {
        AppState local;
        local.overlay_labels.set(c.recorded);
        local.overlay_geometries.set(c.made);
        const auto plan = plan_overlays(local, entries);
        EXPECT_EQ(plan.recreate, c.recreate) << c.name;
        EXPECT_EQ(plan.snapshot, c.recorded) << c.name;
    }
}

TEST_F(Capture, FastPathSendsEachPreloadedPageItsOwnMetaAndTouchesNoWindow) {
    preload_and_report_ready();
    capture();

    EXPECT_EQ(count(Level::Info, "do_start_capture: fast path — 2 overlay(s) pré-carregado(s)"), 1u);
    // Both windows come from preload; the capture itself made none and closed none.
    EXPECT_EQ(windows().created().size(), 2u);
    EXPECT_TRUE(windows().closed().empty());
    EXPECT_TRUE(capturing());

    // Geometry comes from the monitor record, with scale_factor being the float 1.1f widened to
    // double so that equality is exact; safe_bottom equals the height in these layouts.
    const ScreenshotMeta left{.geometry = {.width = 64, .height = 48, .scale_factor = 1.0}, .safe_bottom = 48.0};
    const ScreenshotMeta right{
        .geometry = {.x = 64, .width = 40, .height = 30, .scale_factor = static_cast<double>(1.1f)},
        .safe_bottom = 30.0};
    const auto first = events_of("overlay-0");
    const auto second = events_of("overlay-1");
    // Each page received exactly one event, and it is its own monitor's meta, not the other
    // page's.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], std::make_pair(std::string("screenshot-meta"), Json(to_json(left))));
    EXPECT_EQ(second[0], std::make_pair(std::string("screenshot-meta"), Json(to_json(right))));
    // The meta is also stored under the label, where a later overlay_ready can find it.
    EXPECT_EQ(copy_entry(state->screenshot_metas, "overlay-1"), right);
    // The capture is on the screen at once, beneath each page: the windows take the mouse with it.
    EXPECT_FALSE(windows().window("overlay-0")->click_through);
}

// Each capture is shown dimmed as its page will show it; once a page has its own dim on the
// screen, its capture is shown as it is beneath it, the others' still dimmed.
TEST_F(Capture, EachOverlayShowsItsOwnCaptureAndTakesInputBeforeItsPageHasDrawnIt) {
    // Only overlay-0 listens; overlay-1's page is still loading, yet both windows must show their
    // capture at once.
    preload_on_main();
    ASSERT_TRUE(report_ready("overlay-0"));
    capture();

    // Backdrop sizes are in physical pixels, per monitor: 64x48 and 40x30.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{64, 48}, {40, 30}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto window = windows().window(overlay_label(i));
        ASSERT_TRUE(window && window->backdrop) << i;
        EXPECT_EQ(window->backdrop->width, sizes[i].first);
        EXPECT_EQ(window->backdrop->height, sizes[i].second);
        // In the test screens the second byte tells the two monitors' copies apart (0 for left, 64
        // for right), so backdrops handed to the wrong windows fail here.
        EXPECT_EQ(window->backdrop->bytes[1], i == 0 ? 0 : 64) << "another monitor's pixels";
        // Until the page reports its own dim, the shell draws the backdrop dimmed by kOverlayDim.
        EXPECT_EQ(window->backdrop_dim, kOverlayDim) << i;
        // A click on the shown capture must not reach the desktop, and Escape must reach the page.
        EXPECT_FALSE(window->click_through);
        EXPECT_TRUE(window->focused);
    }

    // Once overlay-0 reports its dim, only its backdrop drops to 0; overlay-1 keeps kOverlayDim.
    ASSERT_TRUE(t.on_main([&] { return overlay_dimmed("overlay-0", app()); }));
    EXPECT_EQ(windows().window("overlay-0")->backdrop_dim, 0.0);
    EXPECT_EQ(windows().window("overlay-1")->backdrop_dim, kOverlayDim);
    // An unknown label fails with the window lookup's error.
    const auto gone = t.on_main([&] { return overlay_dimmed("overlay-5", app()); });
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "window overlay-5 not found");
}

TEST_F(Capture, AMonitorTheShellCannotShowBeneathItsPageIsStillCapturedOnceAndLeftToItsPage) {
    preload_and_report_ready();
    {
        std::lock_guard lock(windows().mutex);
        // The lock is taken because the window system is shared with the main thread.
        windows().fail_capture_beneath.insert("overlay-1");
    }
    capture();

    const auto shown = windows().window("overlay-0");
    ASSERT_TRUE(shown && shown->backdrop);
    EXPECT_FALSE(shown->click_through);
    const auto left = windows().window("overlay-1");
    ASSERT_TRUE(left);
    // No backdrop could be shown for overlay-1, so its window keeps passing clicks and stays
    // unfocused until its page shows the capture.
    EXPECT_FALSE(left->backdrop);
    // Nothing of the capture on the screen yet: clicks still reach the desktop.
    EXPECT_TRUE(left->click_through);
    EXPECT_FALSE(left->focused);
    // The PNG is still stored and decodes at right's width of 40.
    const auto png = copy_entry(state->screenshots, "overlay-1");
    ASSERT_TRUE(png);
    auto image = vistrel::image::decode_image(*png);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width(), 40u);
    EXPECT_EQ(events_of("overlay-1").size(), 1u);
    std::lock_guard lock(screens().mutex);
    // Each monitor is copied once, in order; the failed backdrop causes no second copy.
    EXPECT_EQ(screens().captured, (std::vector<std::string>{"left", "right"}));
}

// What a trigger finds soon after the previous capture ended.
struct Found {
    const char* name;
    bool preloaded;                       // false: the preload after the reset has not run yet
    std::set<std::string> preload_fails;  // windows the preload could not make
    std::vector<std::string> ready;       // pages listening before the trigger
    std::vector<std::string> made;        // so the capture makes these windows itself
    // The Info line this trigger must log exactly once.
    const char* path;
};

class CaptureKeepingWindows : public Capture, public ::testing::WithParamInterface<Found> {};

TEST_P(CaptureKeepingWindows, ClosesNothingMakesOnlyMissingWindowsAndEveryPageGetsItsMeta) {
    const auto& found = GetParam();
    // Preload runs with the chosen windows failing; the failures are then cleared, so any window
    // made afterwards is the capture's own.
    if (found.preloaded) {
        windows().fail_create = found.preload_fails;
        preload_on_main();
        windows().fail_create.clear();
    }
    for (const auto& label : found.ready) ASSERT_TRUE(report_ready(label));
    // The count of windows made so far, so the suffix of created() lists only what the capture
    // made.
    const auto made_before = windows().created().size();
    capture();

    EXPECT_EQ(count(Level::Info, found.path), 1u);
    EXPECT_TRUE(windows().closed().empty());
    const auto created = windows().created();
    EXPECT_EQ(std::vector<std::string>(created.begin() + static_cast<std::ptrdiff_t>(made_before), created.end()),
              found.made);
    // Two labels are recorded whichever case ran.
    EXPECT_EQ(state->overlay_labels.snapshot().size(), 2u);
    EXPECT_TRUE(capturing());
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{64, 48}, {40, 30}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto label = overlay_label(i);
        const auto window = windows().window(label);
        ASSERT_TRUE(window) << label;
        // A page listening at the trigger gets its meta then; a loading page gets nothing until it
        // asks.
        const bool was_ready = std::count(found.ready.begin(), found.ready.end(), label) > 0;
        EXPECT_EQ(events_of(label).size(), was_ready ? 1u : 0u) << label;
        // Every capture is on the screen at once and takes the input, a window made just now
        // included; where the page does not listen yet, the window holds the keys.
        ASSERT_TRUE(window->backdrop) << label;
        EXPECT_EQ(std::make_pair(window->backdrop->width, window->backdrop->height), sizes[i]) << label;
        EXPECT_FALSE(window->click_through) << label;
        EXPECT_TRUE(window->focused) << label;
        // Escape is held exactly on windows whose page was not yet listening.
        EXPECT_EQ(static_cast<bool>(window->held_escape), !was_ready) << label;
    }
    // A page that was still loading asks once it listens, finds this capture's meta, and takes
    // its keys.
    for (const char* label : {"overlay-0", "overlay-1"}) {
        // Pages that were ready before the trigger were already checked above.
        if (std::count(found.ready.begin(), found.ready.end(), label) > 0) continue;
        ASSERT_TRUE(report_ready(label));
        const auto events = events_of(label);
        ASSERT_EQ(events.size(), 1u) << label;
        // The meta sent on asking equals the one stored for that label by this capture.
        EXPECT_EQ(events[0].second, Json(to_json(*copy_entry(state->screenshot_metas, label)))) << label;
        // Once the page listens, the window stops holding Escape and leaves it to the page.
        EXPECT_FALSE(windows().window(label)->held_escape) << label;
    }
    // No keys are held any more, so pressing returns false and the capture goes on.
    EXPECT_FALSE(windows().press_escape_on_held_keys("overlay-0"));
    EXPECT_TRUE(capturing());
}

// "preload pending": no windows exist, so the capture makes both. "a window failed": only
// overlay-1 is missing and the capture makes just it, counted among the loading.
INSTANTIATE_TEST_SUITE_P(
    SoonAfterAReset, CaptureKeepingWindows,
    ::testing::Values(
        Found{"preload pending", false, {}, {}, {"overlay-0", "overlay-1"},
              "do_start_capture: adopted path — 0 overlay(s) pronto(s), 2 carregando"},
        Found{"pages loading", true, {}, {}, {}, "do_start_capture: adopted path — 0 overlay(s) pronto(s), 2 carregando"},
        Found{"one page ready", true, {}, {"overlay-0"}, {},
              "do_start_capture: adopted path — 1 overlay(s) pronto(s), 1 carregando"},
        Found{"a window failed", true, {"overlay-1"}, {"overlay-0"}, {"overlay-1"},
              "do_start_capture: adopted path — 1 overlay(s) pronto(s), 1 carregando"}));

TEST_F(Capture, EscapeBeforeALoadingPageListensCancelsTheCaptureAndTheNextTriggerCaptures) {
    preload_on_main();
    ASSERT_TRUE(report_ready("overlay-0"));
    capture();
    ASSERT_TRUE(capturing());
    const auto closed_before = windows().closed().size();

    // overlay-1's page never reported ready, so its window holds Escape; pressing it cancels the
    // whole capture.
    ASSERT_TRUE(windows().press_escape_on_held_keys("overlay-1"));
    // The cancel runs asynchronously, so the test polls for the flag to drop.
    ASSERT_TRUE(TestApp::eventually([&] { return !capturing(); }));
    EXPECT_EQ(count(Level::Info, "overlay overlay-1: Escape antes de a página estar pronta; captura cancelada"), 1u);
    // Both overlays are closed and the stored screenshots are cleared.
    EXPECT_EQ(windows().closed().size(), closed_before + 2);
    EXPECT_TRUE(state->screenshots.snapshot().empty());
    // As after the page's own Escape, the next overlays are made at once.
    ASSERT_TRUE(TestApp::eventually([&] { return state->overlay_labels.snapshot().size() == 2; }));

    // The remade windows have pages that have not reported ready, so overlay-0 holds Escape again.
    capture();
    EXPECT_EQ(count(Level::Debug, kRefused), 0u);
    EXPECT_TRUE(capturing());
    EXPECT_TRUE(windows().window("overlay-0")->held_escape);
}

TEST_F(Capture, StoresOnePngPerMonitorOfItsSizeReplacingThePreviousCapture) {
    seed_previous_capture();
    {
        std::lock_guard lock(screens().mutex);
        screens().alpha = 0;  // a screen copy whose pixels carry no alpha
    }
    preload_and_report_ready();
    capture();

    // The stale overlay-7 entries are gone: a successful capture replaces both maps wholly.
    EXPECT_FALSE(copy_entry(state->screenshots, "overlay-7"));
    EXPECT_FALSE(copy_entry(state->screenshot_metas, "overlay-7"));
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{64, 48}, {40, 30}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto png = copy_entry(state->screenshots, overlay_label(i));
        ASSERT_TRUE(png);
        auto image = vistrel::image::decode_image(*png);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->width(), sizes[i].first);
        EXPECT_EQ(image->height(), sizes[i].second);
        const auto pixels = image->pixels();
        // Every fourth byte, the alpha of an RGBA pixel, must be 255 even though the screens gave
        // 0. With no readable Windows version, transparent pixels are made opaque.
        for (std::size_t a = 3; a < pixels.size(); a += 4) ASSERT_EQ(pixels[a], 255) << "pixel " << a / 4;
    }
}

TEST_F(Capture, FastPathSendFailureIsLoggedAndTheOtherPagesStillGetTheirs) {
    preload_and_report_ready();
    // Only overlay-0's send fails; the error is logged with the send's message.
    windows().fail_emit.insert("overlay-0");
    capture();

    EXPECT_EQ(count(Level::Error, "erro ao emitir screenshot-meta para overlay-0: cannot send screenshot-meta to overlay-0"),
              1u);
    EXPECT_EQ(events_of("overlay-1").size(), 1u);
    // overlay-1 got its meta, so the capture stays on.
    EXPECT_TRUE(capturing());
}

TEST_F(Capture, AfterAMonitorIsGoneTheSlowPathClosesOldWindowsWaitsThenCreatesNewOnes) {
    // Preload sees three monitors and makes three windows.
    set_monitors({monitor("left", 0, 64, 48), monitor("right", 64, 40, 30, 1.1f), monitor("far", 104, 8, 8)});
    preload_on_main();
    ASSERT_TRUE(report_ready("overlay-0"));
    // Back to two monitors, so the recorded overlay-2 is not in this capture and the plan
    // recreates.
    SetUp();  // the third monitor is gone
    capture();

    EXPECT_EQ(count(Level::Info, "do_start_capture: slow path — criando 2 overlay(s)"), 1u);
    EXPECT_EQ(count(Level::Info, "overlay overlay-0 criado"), 1u);
    EXPECT_EQ(count(Level::Info, "overlay overlay-1 criado"), 1u);
    const auto closed = changes(WindowChange::Kind::Closed);
    const auto created = changes(WindowChange::Kind::Created);
    // Closed holds all three preload windows; created holds three from preload plus two from the
    // capture.
    ASSERT_EQ(closed.size(), 3u);
    ASSERT_EQ(created.size(), 5u);  // three by preload, two by the capture
    // created[3] is the capture's first new window and closed[2] the last close; at least
    // kRecreateDelay must separate them.
    EXPECT_GE(created[3].at - closed[2].at, kRecreateDelay);
    const auto main = main_thread();
    // The capture's windows are made on the main thread.
    EXPECT_EQ(created[3].thread, main);
    EXPECT_EQ(created[4].thread, main);

    EXPECT_EQ(state->overlay_labels.snapshot(), (std::vector<std::string>{"overlay-0", "overlay-1"}));
    // Recreating clears the ready set, since the new pages have not reported yet.
    EXPECT_TRUE(state->ready_overlays.snapshot().empty());
    // Made after the picture was taken: the capture shows once the page has drawn it.
    EXPECT_TRUE(windows().window("overlay-1")->click_through);
    EXPECT_FALSE(windows().window("overlay-1")->backdrop);
    EXPECT_TRUE(capturing());

    // Each new page asks for its meta once its listener is in place.
    ASSERT_TRUE(report_ready("overlay-1"));
    EXPECT_EQ(count(Level::Debug, "overlay_ready: screenshot-meta emitido para overlay-1"), 1u);
    EXPECT_EQ(events_of("overlay-1").size(), 1u);
    // overlay-0's new page has not asked yet, so it received nothing.
    EXPECT_TRUE(events_of("overlay-0").empty());
}

TEST_F(Capture, WindowsMadeForALayoutThatHasSinceChangedAreMadeAnewWhereTheMonitorsAreNow) {
    preload_and_report_ready();
    // While idle, the second monitor moved down and grew, its scale unchanged.
    set_monitors({monitor("left", 0, 64, 48), {"right", 80, 10, 50, 40, 1.1f, false}});
    capture();

    EXPECT_EQ(count(Level::Info, "do_start_capture: slow path — criando 2 overlay(s)"), 1u);
    EXPECT_EQ(changes(WindowChange::Kind::Closed).size(), 2u);
    const auto& options = windows().window("overlay-1")->options;
    const double scale = static_cast<double>(1.1f);
    // Window options are logical units, physical values divided by the widened scale; 80 / 1.1
    // gives about 72.7.
    EXPECT_EQ(options.position, std::make_pair(80 / scale, 10 / scale));
    EXPECT_EQ(options.inner_size, std::make_pair(50 / scale, 40 / scale));
    // The next capture in the same layout keeps them.
    for (const char* label : {"overlay-0", "overlay-1"}) ASSERT_TRUE(report_ready(label));
    // The reset makes the next overlays at once; the test polls until both labels are recorded.
    reset_capture_session(app(), NextOverlays::at_once);
    ASSERT_TRUE(TestApp::eventually([&] { return state->overlay_labels.snapshot().size() == 2; }));
    for (const char* label : {"overlay-0", "overlay-1"}) ASSERT_TRUE(report_ready(label));
    capture();
    // The recorded geometries now match the monitors, so the next capture takes the fast path.
    EXPECT_EQ(count(Level::Info, "do_start_capture: fast path — 2 overlay(s) pré-carregado(s)"), 1u);
}

TEST_F(Capture, AnUnrecordedWindowIsKeptAsItIs) {
    // A window whose label is not recorded yet, as when a preload races this capture.
    ASSERT_TRUE(windows().build_webview_window(new_window_builder("overlay-0", "windows/overlay.html").options()));
    capture();

    EXPECT_TRUE(windows().closed().empty());
    // overlay-0 is the test's own window and overlay-1 the capture's; no creation line for
    // overlay-0 shows that the capture adopted it.
    EXPECT_EQ(windows().created(), (std::vector<std::string>{"overlay-0", "overlay-1"}));
    EXPECT_EQ(count(Level::Info, "overlay overlay-0 criado"), 0u);
    EXPECT_EQ(state->overlay_labels.snapshot(), (std::vector<std::string>{"overlay-0", "overlay-1"}));
    EXPECT_TRUE(capturing());
    EXPECT_EQ(count(Level::Error, kAbandoned), 0u);
}

TEST_F(Capture, AWindowThatCouldNotBeMadeIsLoggedAndPreloadRetriesItAfterTheEnd) {
    // No preload ran, so the capture makes both windows itself and only overlay-1 fails.
    windows().fail_create.insert("overlay-1");
    capture();
    EXPECT_EQ(count(Level::Error, "erro ao criar overlay overlay-1: cannot create window overlay-1"), 1u);
    EXPECT_EQ(state->overlay_labels.snapshot(), (std::vector<std::string>{"overlay-0"}));
    EXPECT_TRUE(capturing());  // overlay-0's page can end it

    // The reset closes the one window that exists, then the preload retries overlay-1 and hits the
    // failure that is still set.
    reset_capture_session(app());
    EXPECT_EQ(windows().closed(), (std::vector<std::string>{"overlay-0"}));
    EXPECT_TRUE(TestApp::eventually(
        [&] { return count(Level::Error, "preload: erro ao criar overlay-1: cannot create window overlay-1") == 1; }));
}

TEST_F(Capture, MakingNoWindowEndsTheCaptureSoTheNextTriggerCaptures) {
    // Both creations fail, so no overlay exists to end the capture.
    windows().fail_create = {"overlay-0", "overlay-1"};
    expect_ended_then_next_capture_runs();
}

TEST_F(Capture, FastPathDeliveringNoMetaEndsTheCaptureSoTheNextTriggerCaptures) {
    preload_and_report_ready();
    // Both sends fail on the fast path; after the capture ends, both windows are closed.
    windows().fail_emit = {"overlay-0", "overlay-1"};
    expect_ended_then_next_capture_runs();
    EXPECT_EQ(windows().closed(), (std::vector<std::string>{"overlay-0", "overlay-1"}));
}

// Eight triggers are spawned together and all finish; only one gets past the flag.
TEST_F(Capture, OfRacingTriggersExactlyOneCaptures) {
    constexpr int kTriggers = 8;
    std::vector<std::future<void>> ended;
    for (int i = 0; i < kTriggers; ++i) {
        auto done = std::make_shared<std::promise<void>>();
        ended.push_back(done->get_future());
        spawn_async_task(app(), capture_then_signal(app(), done));
    }
    for (auto& e : ended) ASSERT_EQ(e.wait_for(std::chrono::seconds(5)), std::future_status::ready);

    // The other seven are refused, and the monitors are copied only once.
    EXPECT_EQ(count(Level::Debug, kRefused), std::size_t(kTriggers - 1));
    std::lock_guard lock(screens().mutex);
    EXPECT_EQ(screens().captured, (std::vector<std::string>{"left", "right"}));
}

TEST_F(Capture, UnendedCaptureTurnsEveryTriggerAway) {
    // A capture that never ended leaves the flag set.
    state->capturing.set(true);
    capture();
    capture();
    EXPECT_EQ(count(Level::Debug, kRefused), 2u);
    std::lock_guard lock(screens().mutex);
    // Refused triggers copy no screen.
    EXPECT_TRUE(screens().captured.empty());
}

TEST_F(Capture, FailureLeavesEverythingButTheFlagAsItWas) {
    const struct {
        const char* name;
        std::function<void(vistrel::testing::TestScreens&)> breaks;
        const char* logged;
    } cases[] = {
        {"list fails", [](auto& s) { s.list_failure = "XRandR indisponível"; }, "Erro de captura: XRandR indisponível"},
        {"no monitor", [](auto& s) { s.monitors.clear(); }, "Erro de captura: Nenhum monitor detectado"},
        {"second monitor fails", [](auto& s) { s.fail_capture.insert("right"); },
         "Erro de captura: captura de right falhou"},
    };
    // Preload and readiness happen once before all cases, and the stale capture is seeded.
    preload_on_main();
    for (const char* label : {"overlay-0", "overlay-1"}) ASSERT_TRUE(report_ready(label));
    seed_previous_capture();
    for (const auto& c : cases) {
        // SetUp restores both monitors, which the "no monitor" case clears.
        SetUp();
        {
            std::lock_guard lock(screens().mutex);
            // Under the screens lock, the previous case's breakage is undone before this case
            // applies its own.
            screens().list_failure.reset();
            screens().fail_capture.clear();
            c.breaks(screens());
        }
        capture();
        EXPECT_EQ(count(Level::Error, c.logged), 1u) << c.name;
        EXPECT_FALSE(capturing()) << c.name;
        // The stale entries remain, so the maps change only on success.
        EXPECT_EQ(state->screenshots.snapshot(), (std::map<std::string, Bytes>{{"overlay-7", {7}}})) << c.name;
        EXPECT_EQ(state->screenshot_metas.snapshot().size(), 1u) << c.name;
        EXPECT_EQ(state->overlay_labels.snapshot(), (std::vector<std::string>{"overlay-0", "overlay-1"})) << c.name;
        // The window history still holds only the two creations from preload; no window was closed
        // or made.
        EXPECT_EQ(windows().history().size(), 2u) << c.name;  // preload's two creations only
        // The first monitor's capture, shown at once, is taken away again, and clicks pass again.
        EXPECT_FALSE(windows().window("overlay-0")->backdrop) << c.name;
        EXPECT_TRUE(windows().window("overlay-0")->click_through) << c.name;
    }
    std::lock_guard lock(screens().mutex);
    // No copy of "right" is recorded in any case.
    EXPECT_EQ(std::count(screens().captured.begin(), screens().captured.end(), "right"), 0);
}

}  // namespace vistrel::commands::test
