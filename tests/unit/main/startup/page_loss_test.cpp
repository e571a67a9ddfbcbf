// A lost page or window never leaves a capture that nothing can end: each cause ends the capture
// under way, fresh overlays come back and the next trigger captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>

#include "commands/app_state.hpp"
#include "commands/capture.hpp"
#include "commands/capture_commands.hpp"
#include "commands/overlays.hpp"
#include "commands/sharing/badge_window.hpp"
#include "main/startup/page_loss_recovery.hpp"
#include "support/log_capture.hpp"
#include "support/run_task.hpp"
#include "support/test_platform.hpp"
#include "tray/config_window.hpp"

namespace vistrel::app::test {
namespace {

using namespace vistrel::shell;
using Cause = PageLoss::Cause;
using vistrel::log::Level;
using vistrel::testing::TestApp;

// do_start_capture writes this Debug record when it refuses a trigger because a capture is already
// under way. Tests expect none of them, to show that capturing was given back.
constexpr const char* kRefused = "do_start_capture: já capturando, ignorado";

// Longer than the show deadline, for the cases that wait it out.
bool within_30s(const std::function<bool()>& condition) {
    // Polls every 5 ms until the deadline, then checks once more so a condition that became true
    // right at the end still counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// The program on the test backend with its page-loss handler installed, as setup installs it.
class Harness {
public:
    // Handed to the app through manage_state, so commands and tests read and change the same
    // AppState.
    std::shared_ptr<commands::AppState> state = std::make_shared<commands::AppState>();
    vistrel::testing::LogCapture log;
    // Declared after state because the builder lambda captures this and reads state while the app
    // is built.
    TestApp t{[this](AppBuilder& b) { b.manage_state(state); }};
    std::vector<std::string> labels;  // of the monitors set

    // Installs the page-loss handler once the app exists, before any test makes windows.
    Harness() { recover_lost_pages(app()); }

    const AppHandle& app() { return t.app(); }
    vistrel::testing::TestWindowSystem& windows() { return *t.fx().windows; }

    // Replaces the monitor list with count screens, named screen-0 onwards, and records the
    // matching overlay labels overlay-0 onwards. Overlays are made per monitor, so the labels
    // follow the count.
    void set_monitor_count(int count) {
        std::lock_guard lock(t.fx().screens->mutex);
        t.fx().screens->monitors.clear();
        labels.clear();
        for (int i = 0; i < count; ++i) {
            t.fx().screens->monitors.push_back({"screen-" + std::to_string(i), 64 * i, 0, 64, 48, 1.0f, i == 0});
            labels.push_back("overlay-" + std::to_string(i));
        }
    }

    // Start-up: the overlays are made and their pages report ready.
    void preload_ready() {
        t.on_main([this] { commands::preload(app()); });
        report_ready();
    }

    // Each overlay_ready call runs on the main thread and must succeed, which requires the overlay
    // for that label to exist.
    void report_ready() {
        for (const auto& label : labels)
            ASSERT_TRUE(t.on_main([&] { return commands::overlay_ready(label, app(), *state); }));
    }

    // Runs the capture command to its end and fails the test if it does not finish successfully.
    void capture() { ASSERT_TRUE(vistrel::testing::run_task_to_end(app(), commands::do_start_capture(app()))); }

    void show(const std::string& label) {
        ASSERT_TRUE(t.on_main([&] { return commands::show_overlay(label, app(), *state); }));
    }

    // Reports the page loss on the main thread, as the window system reports it.
    void lose(const std::string& label, Cause cause, std::string detail = "") {
        t.on_main([&] { windows().lose_page(PageLoss{cause, label, std::move(detail)}); });
    }

    bool capturing() { return state->capturing.snapshot(); }

    std::size_t count(Level level, std::string_view target, std::string_view message) {
        const auto records = log.records();
        return std::count_if(records.begin(), records.end(), [&](const vistrel::log::Record& r) {
            return r.level == level && r.target == target && r.message == message;
        });
    }
    // Counts exact Error messages under the commands target, so repeated records of one loss show
    // up as a count above 1.
    std::size_t errors(std::string_view message) { return count(Level::Error, vistrel::log::kCommands, message); }

    // Counts how often a label was created: 1 after the first preload, and 2 once it has been made
    // again.
    std::size_t times_created(const std::string& label) {
        const auto created = windows().created();
        return std::count(created.begin(), created.end(), label);
    }

    // After a capture has ended: the delayed preload brings the overlays back, their pages
    // report ready, and the next trigger reaches them through the fast path.
    void expect_fresh_overlays_then_a_capture(std::size_t created_before) {
        // Waits for each overlay to be made more times than before, then reports the new pages
        // ready and captures. The log must then hold exactly two fast-path records, one from the
        // single earlier capture each caller made and one from this capture.
        for (const auto& label : labels)
            ASSERT_TRUE(TestApp::eventually([&] { return times_created(label) > created_before; })) << label;
        report_ready();
        capture();
        EXPECT_TRUE(capturing());
        EXPECT_EQ(count(Level::Debug, vistrel::log::kCommands, kRefused), 0u);
        const auto records = log.messages(vistrel::log::kCommands);
        EXPECT_EQ(std::count_if(records.begin(), records.end(),
                                [](const std::string& m) { return m.starts_with("do_start_capture: fast path"); }),
                  2);
    }
};

class PageLosses : public ::testing::Test, protected Harness {};

// The record text names the cause and its detail. A load failure quotes the failing address and
// reason, while the outside close and destroy cases carry no detail.
TEST(PageLossCauses, EachCauseEndsTheCaptureAndTheNextTriggerCaptures) {
    const struct {
        Cause cause;
        const char* detail;
        const char* record;
    } cases[] = {
        {Cause::ProcessEnded, "falhou", "overlay: overlay-0 perdido (processo web falhou); captura encerrada"},
        {Cause::LoadFailed, "vistrel://localhost/windows/overlay.html: recusado",
         "overlay: overlay-0 perdido (falha ao carregar vistrel://localhost/windows/overlay.html: recusado); "
         "captura encerrada"},
        {Cause::ClosedFromOutside, "", "overlay: overlay-0 perdido (janela fechada de fora); captura encerrada"},
        {Cause::DestroyedFromOutside, "", "overlay: overlay-0 perdido (janela destruída de fora); captura encerrada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // A fresh harness per cause keeps windows, log and state from leaking between cases.
        Harness fresh;
        fresh.set_monitor_count(1);
        fresh.preload_ready();
        fresh.capture();
        fresh.show("overlay-0");
        ASSERT_TRUE(fresh.capturing());

        fresh.lose("overlay-0", c.cause, c.detail);
        // The loss is handled asynchronously, so the end of the capture is waited for rather than
        // expected at once.
        ASSERT_TRUE(TestApp::eventually([&] { return !fresh.capturing(); }));
        EXPECT_EQ(fresh.errors(c.record), 1u);
        // A window that stayed (blank) is closed with the capture.
        EXPECT_TRUE(TestApp::eventually([&] { return !fresh.windows().window_exists("overlay-0"); }));
        // Ending the capture also drops the screenshots held for it.
        EXPECT_TRUE(fresh.state->screenshots.snapshot().empty());
        // 1 because preload made overlay-0 once before the loss.
        fresh.expect_fresh_overlays_then_a_capture(1);
    }
}

// Both pages are lost in one main-thread turn, as one web-process crash would do. The capture ends
// only once, with a single record, yet both overlays are made again.
TEST_F(PageLosses, OneWebProcessLossOfEveryOverlayEndsTheCaptureOnce) {
    set_monitor_count(2);
    preload_ready();
    capture();
    // Every page of the shared process goes at once; each is reported.
    t.on_main([this] {
        for (const auto& label : labels) windows().lose_page(PageLoss{Cause::ProcessEnded, label, "falhou"});
    });
    ASSERT_TRUE(TestApp::eventually([&] { return !capturing(); }));
    ASSERT_TRUE(TestApp::eventually([&] {
        return !windows().window_exists("overlay-0") && !windows().window_exists("overlay-1");
    }));
    const auto records = log.messages(vistrel::log::kCommands);
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const std::string& m) { return m.find("perdido (processo web falhou)") != m.npos; }),
              1);
    for (const auto& label : labels)
        ASSERT_TRUE(TestApp::eventually([&] { return times_created(label) == 2; })) << label;
}

// One crash loses every overlay; one that was ready shows the process had served, whichever
// loss is handled first.
TEST_F(PageLosses, OverlaysLostWithAProcessThatHadServedOneOfThemAreAllReplaced) {
    set_monitor_count(2);
    t.on_main([this] { commands::preload(app()); });
    ASSERT_TRUE(t.on_main([&] { return commands::overlay_ready("overlay-1", app(), *state); }));
    t.on_main([this] {
        for (const auto& label : labels) windows().lose_page(PageLoss{Cause::ProcessEnded, label, "falhou"});
    });
    for (const auto& label : labels)
        ASSERT_TRUE(TestApp::eventually([&] { return times_created(label) == 2; })) << label;
    EXPECT_EQ(errors("overlay: overlay-0 perdido (processo web falhou); overlays recriados") +
                  errors("overlay: overlay-1 perdido (processo web falhou); overlays recriados"),
              1u);
    // The replaced overlays start out not ready until their new pages call overlay_ready.
    EXPECT_TRUE(state->ready_overlays.snapshot().empty());  // none of the new pages has said so yet
}

// With no capture under way, a ready overlay lost with its process is closed and made again.
// Exactly one "overlays recriados" record is written, and the next capture works.
TEST_F(PageLosses, IdleOverlaysLostWithTheirProcessAreReplaced) {
    set_monitor_count(1);
    preload_ready();
    lose("overlay-0", Cause::ProcessEnded, "foi encerrado");
    ASSERT_TRUE(TestApp::eventually([&] { return times_created("overlay-0") == 2; }));
    EXPECT_EQ(errors("overlay: overlay-0 perdido (processo web foi encerrado); overlays recriados"), 1u);
    EXPECT_EQ(windows().closed(), std::vector<std::string>{"overlay-0"});
    report_ready();
    capture();
    EXPECT_TRUE(capturing());
}

// Not made again on its own, where a page that keeps failing, or a web process that cannot
// start, would be made over and over.
TEST(PageLossesOfIdleOverlays, APageThatFailedIsMadeAgainOnlyByTheNextCapture) {
    struct Case {
        const char* name;
        bool ready_before;
        Cause cause;
        const char* detail;
        const char* record;
    };
    const Case cases[] = {
        {"load failed", true, Cause::LoadFailed, "x: recusado",
         "overlay: overlay-0 perdido (falha ao carregar x: recusado); recriado na próxima captura"},
        {"process ended before the page was ready", false, Cause::ProcessEnded, "falhou",
         "overlay: overlay-0 perdido (processo web falhou); recriado na próxima captura"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.set_monitor_count(1);
        h.t.on_main([&] { commands::preload(h.app()); });
        if (c.ready_before) h.report_ready();
        h.lose("overlay-0", c.cause, c.detail);
        ASSERT_TRUE(TestApp::eventually([&] { return !h.windows().window_exists("overlay-0"); }));
        ASSERT_TRUE(TestApp::eventually([&] { return h.errors(c.record) == 1; }));
        EXPECT_TRUE(h.state->overlay_labels.snapshot().empty());
        h.capture();
        EXPECT_EQ(h.count(Level::Info, vistrel::log::kCommands, "overlay overlay-0 criado"), 1u);
        EXPECT_EQ(h.times_created("overlay-0"), 2u);
        EXPECT_TRUE(h.capturing());
    }
}

// overlay-1 shows in time and overlay-0 never does. The capture ends after the deadline with an
// error only for overlay-0, which is why within_30s waits past the deadline.
TEST_F(PageLosses, PageThatNeverShowsEndsTheCaptureAfterTheDeadline) {
    set_monitor_count(2);
    preload_ready();
    capture();
    show("overlay-1");  // overlay-0 got its meta and never shows
    ASSERT_TRUE(within_30s([&] { return !capturing(); }));
    EXPECT_EQ(errors("overlay: overlay-0 não apareceu em 5 s; captura encerrada"), 1u);
    EXPECT_EQ(errors("overlay: overlay-1 não apareceu em 5 s; captura encerrada"), 0u);
    expect_fresh_overlays_then_a_capture(1);
}

// Marking screen-0 in exhaust_memory makes the capture fail with std::bad_alloc. Capturing must
// still be cleared, so once the mark is removed the next trigger captures without being refused.
TEST_F(PageLosses, ExceptionInTheCaptureTaskGivesCapturingBack) {
    set_monitor_count(1);
    preload_ready();
    {
        std::lock_guard lock(t.fx().screens->mutex);
        t.fx().screens->exhaust_memory.insert("screen-0");
    }
    capture();
    EXPECT_FALSE(capturing());
    EXPECT_EQ(errors("Erro de captura: std::bad_alloc"), 1u);
    {
        std::lock_guard lock(t.fx().screens->mutex);
        t.fx().screens->exhaust_memory.clear();
    }
    capture();
    EXPECT_TRUE(capturing());
    EXPECT_EQ(count(Level::Debug, vistrel::log::kCommands, kRefused), 0u);
}

// The badge action runs on another thread because run_task_to_end blocks until the action
// finishes, while the test loses the page in the meantime.
TEST_F(PageLosses, BadgeLostWithItsProcessClosesAndItsActionEndsQuietly) {
    auto action = std::async(std::launch::async, [this] {
        return vistrel::testing::run_task_to_end(app(), commands::show_success_badge(app(), "Imagem copiada!"));
    });
    ASSERT_TRUE(TestApp::eventually([&] { return windows().window_exists("badge"); }));
    lose("badge", Cause::ProcessEnded, "falhou");  // while the badge shows its message
    // The action still ends successfully after the loss, and the log shows a closed badge with no
    // "badge: falha" record.
    ASSERT_TRUE(action.get());
    EXPECT_FALSE(windows().window_exists("badge"));
    EXPECT_EQ(errors("badge: página perdida (processo web falhou); fechado"), 1u);
    const auto records = log.messages(vistrel::log::kCommands);
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const std::string& m) { return m.starts_with("badge: falha"); }),
              0);
}

// Made again only when its page had loaded: a process that cannot serve it would otherwise be
// started over and over.
TEST(PageLossesOfTheSettingsWindow, ComesBackAfterItsProcessEndedOnlyWhenItsPageHadLoaded) {
    struct Case {
        bool page_had_loaded;
        std::size_t times_made;
        const char* record;
    };
    for (const Case& c : {Case{true, 2, "config: página perdida (processo web falhou); janela reaberta"},
                          Case{false, 1, "config: página perdida (processo web falhou); janela fechada"}}) {
        SCOPED_TRACE(c.record);
        Harness h;
        tray::open_config_window(h.app());
        h.t.on_main([&] { h.windows().lose_page(PageLoss{Cause::ProcessEnded, "config", "falhou", c.page_had_loaded}); });
        ASSERT_TRUE(TestApp::eventually([&] { return h.log.contains(Level::Error, vistrel::log::kTray, c.record); }));
        ASSERT_TRUE(TestApp::eventually([&] { return h.times_created("config") == c.times_made; }));
        EXPECT_EQ(h.windows().window_exists("config"), c.page_had_loaded);
        EXPECT_EQ(h.windows().closed(), std::vector<std::string>{"config"});
    }
}

}  // namespace
}  // namespace vistrel::app::test
