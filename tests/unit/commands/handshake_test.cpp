/*
 * Tests the handshake between overlay pages and the stored capture. emit_screenshot_meta sends to
 * one window, and overlay_ready records a page as ready and sends the meta stored for its label.
 * get_screenshot_data returns the stored PNG until selection_cancel resets the session,
 * show_overlay takes mouse and focus, and selection_complete changes nothing. Handshake's SetUp
 * makes two unfocused, click-through overlay windows without a preload, so no labels are recorded.
 */
#include <gtest/gtest.h>

#include "capture_fixture.hpp"

namespace vistrel::commands::test {

class EmitMeta : public CaptureFixture {};

TEST_F(EmitMeta, ReachesOnlyTheNamedWindow) {
    for (const char* label : {"overlay-0", "overlay-1"})
        ASSERT_TRUE(windows().build_webview_window(new_window_builder(label, "windows/overlay.html").options()));
    const ScreenshotMeta meta{1920, 1080, 1.25, 1080.0, 0.0};
    ASSERT_TRUE(emit_screenshot_meta(app(), "overlay-1", meta));

    // overlay-0 exists but received nothing: the send is addressed to one label only.
    EXPECT_TRUE(events_of("overlay-0").empty());
    const auto events = events_of("overlay-1");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "screenshot-meta");
    EXPECT_EQ(events[0].second, Json(to_json(meta)));
}

class Handshake : public CaptureFixture {
protected:
    void SetUp() override {
        for (const char* label : {"overlay-0", "overlay-1"}) {
            auto options = new_window_builder(label, "windows/overlay.html").window_option_focused(false).options();
            ASSERT_TRUE(windows().build_webview_window(options));
            ASSERT_TRUE(windows().set_window_click_through(label, true));
        }
    }
    // The single meta that store_capture_for stores and that the tests expect pages to receive.
    const ScreenshotMeta meta{64, 48, 1.5, 48.0, 0.0};
    void store_capture_for(const std::string& label) {
        // The bytes open like a PNG signature; none of these tests decodes them.
        state->screenshots.with([&](auto& shots) { shots[label] = {0x89, 'P', 'N', 'G'}; });
        state->screenshot_metas.with([&](auto& metas) { metas[label] = meta; });
    }
};

TEST_F(Handshake, ReadyPageWithoutCaptureIsOnlyRecorded) {
    auto answer = report_ready("overlay-0");
    ASSERT_TRUE(answer);
    // With nothing stored, the page is only added to the ready set and receives no event.
    EXPECT_EQ(*answer, Json(nullptr));
    EXPECT_EQ(count(Level::Debug, "overlay_ready: overlay-0 pronto e aguardando captura"), 1u);
    EXPECT_TRUE(events_of("overlay-0").empty());
    EXPECT_EQ(state->ready_overlays.snapshot(), (std::set<std::string>{"overlay-0"}));
}

TEST_F(Handshake, ReadyPageDuringCaptureGetsItsMetaEachTimeItAsks) {
    store_capture_for("overlay-0");
    ASSERT_TRUE(report_ready("overlay-0"));
    // Each ask sends the stored meta again, so two events arrive and the ready set still holds the
    // label once.
    auto again = report_ready("overlay-0");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, Json(nullptr));

    const auto events = events_of("overlay-0");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], std::make_pair(std::string("screenshot-meta"), Json(to_json(meta))));
    EXPECT_TRUE(events_of("overlay-1").empty());
    EXPECT_EQ(count(Level::Debug, "overlay_ready: screenshot-meta emitido para overlay-0"), 2u);
    EXPECT_EQ(state->ready_overlays.snapshot(), (std::set<std::string>{"overlay-0"}));
    EXPECT_TRUE(copy_entry(state->screenshot_metas, "overlay-0"));  // delivery does not consume it
}

TEST_F(Handshake, ReadyWhoseSendFailsAnswersTheFailureAndKeepsLabelAndMeta) {
    store_capture_for("overlay-0");
    windows().fail_emit.insert("overlay-0");
    auto answer = report_ready("overlay-0");
    // The send error becomes the answer, but the label is already recorded as ready and the meta
    // is kept, so a later ask can still find it.
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "cannot send screenshot-meta to overlay-0");
    EXPECT_EQ(count(Level::Debug, "overlay_ready: screenshot-meta emitido para overlay-0"), 0u);
    EXPECT_EQ(state->ready_overlays.snapshot(), (std::set<std::string>{"overlay-0"}));
    EXPECT_TRUE(copy_entry(state->screenshot_metas, "overlay-0"));
}

TEST_F(Handshake, ScreenshotDataIsTheStoredPngUntilTheCaptureEnds) {
    store_capture_for("overlay-0");
    auto png = get_screenshot_data("overlay-0", *state);
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, (Bytes{0x89, 'P', 'N', 'G'}));
    EXPECT_TRUE(get_screenshot_data("overlay-0", *state));  // as often as the page likes

    auto settings = get_screenshot_data("config", *state);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(), "Sem screenshot para janela 'config'");

    // Cancelling ends the session and clears the stored screenshots, so a later request fails.
    EXPECT_EQ(selection_cancel(app()), Json(nullptr));
    auto late = get_screenshot_data("overlay-0", *state);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "Sem screenshot para janela 'overlay-0'");
}

TEST_F(Handshake, ShowOverlayTakesMouseAndFocus) {
    auto answer = t.on_main([&] { return show_overlay("overlay-1", app(), *state); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Json(nullptr));
    EXPECT_EQ(count(Level::Debug, "show_overlay: overlay-1"), 1u);
    const auto shown = windows().window("overlay-1");
    EXPECT_FALSE(shown->click_through);
    EXPECT_TRUE(shown->focused);
    // Only the named window changes; overlay-0 stays click-through.
    EXPECT_TRUE(windows().window("overlay-0")->click_through);

    auto gone = t.on_main([&] { return show_overlay("overlay-5", app(), *state); });
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "window overlay-5 not found");
}

TEST_F(Handshake, SelectionCompleteChangesNothing) {
    store_capture_for("overlay-0");
    state->capturing.set(true);
    // The capturing flag and the stored PNG are both left as they were.
    EXPECT_EQ(selection_complete(), Json(nullptr));
    EXPECT_TRUE(capturing());
    EXPECT_TRUE(copy_entry(state->screenshots, "overlay-0"));
}

TEST_F(Handshake, SelectionCancelWithoutCaptureStillResetsAndPreloads) {
    state->overlay_labels.set({"overlay-0"});
    state->ready_overlays.set({"overlay-0"});
    // With no capture running, cancel still closes the recorded window and empties the ready set.
    EXPECT_EQ(selection_cancel(app()), Json(nullptr));
    EXPECT_EQ(windows().closed(), (std::vector<std::string>{"overlay-0"}));
    EXPECT_TRUE(state->ready_overlays.snapshot().empty());
    EXPECT_FALSE(capturing());
    // The default test screen has one monitor; its overlay comes back after the delay.
    EXPECT_TRUE(TestApp::eventually([&] { return state->overlay_labels.snapshot() == std::vector<std::string>{"overlay-0"}; }));
}

}  // namespace vistrel::commands::test
