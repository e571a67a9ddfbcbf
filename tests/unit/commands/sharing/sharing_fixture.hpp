/*
 * Test fixture base for the sharing commands. SetUp makes a fresh home folder, points
 * XDG_CONFIG_HOME at it, and writes a deployment file with the local service's HTTPS address and
 * an upload key. Only then does it build the TestApp around the shared `state`, and it opens the
 * two capture overlays last. The helpers read the fake clipboard, notifications and window system,
 * and check whether the capture is still running or has ended. `expect_badge_reported` checks,
 * from the window history timestamps, that the overlays closed, then the badge opened, then the
 * badge event came, and the badge lingered before it closed. TearDown undoes the steps in reverse
 * order.
 */
#pragma once
// An application on the test backend in the middle of a capture (two overlays shown, the
// capturing flag set), with its own settings folder that points uploads at the local sharing
// service.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "config/config.hpp"
#include "config/config_file.hpp"
#include "image/png_encoder.hpp"
#include "image/rgba_image.hpp"
#include "run_task.hpp"
#include "support/test_platform.hpp"
#include "unit/config/settings_folder.hpp"
#include "unit/uploader/service_fixture.hpp"

namespace vistrel::commands::test {

using namespace vistrel::shell;
using Clock = std::chrono::steady_clock;
using vistrel::testing::SentEvent;
using vistrel::testing::TestApp;
using vistrel::testing::WindowChange;

// Written into the deployment file as the upload key. The upload tests expect it back as the only
// x-api-key header value.
inline const std::string kKey = "k3y-0123456789abcdefghijklmnopqrstuvwxyz";
// The order matters: `overlay_labels` is compared with this whole list, and the first label's
// closing marks the end of the capture.
inline const std::vector<std::string> kOverlays{"overlay-0", "overlay-1"};

inline std::string base64(std::span<const std::uint8_t> bytes) {
    // Base64 needs 4 characters for each started group of 3 bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. For 256 bytes that is 4 × 86 + 1 = 345.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    // Cuts the string to the returned length, which drops the NUL. Empty input gives an empty
    // string.
    text.resize(static_cast<std::size_t>(length));
    return text;
}

inline std::string png_data_url(std::span<const std::uint8_t> bytes) {
    return "data:image/png;base64," + base64(bytes);
}

// A small picture whose every pixel differs from its neighbours, alpha included.
inline std::vector<std::uint8_t> test_pixels(std::uint32_t width, std::uint32_t height) {
    // The width is widened to size_t before multiplying, so large sizes cannot overflow 32 bits.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    // Value i*37 + i/4, truncated to 8 bits. For example, i=4 gives 148 + 1 = 149, and i=5 gives
    // 185 + 1 = 186, so neighbouring bytes differ.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 37 + i / 4);
    return pixels;
}

// Throws on failure, so a bad test input stops the test instead of producing an empty PNG.
inline std::vector<std::uint8_t> png_of(std::uint32_t width, std::uint32_t height,
                                        std::vector<std::uint8_t> pixels) {
    auto image = image::rgba_image_from_raw(width, height, std::move(pixels));
    if (!image) throw std::invalid_argument("pixels do not cover the picture");
    auto png = image::encode_png(*image);
    if (!png) throw std::runtime_error(png.error());
    return std::move(*png);
}

class SharingTest : public vistrel::testing::ServiceTest {
protected:
    void SetUp() override {
        // The service is started first, because the deployment file needs its HTTPS address.
        ServiceTest::SetUp();
        if (HasFatalFailure()) return;
        home_ = vistrel::testing::fresh_folder("sharing-home");
        // Set before the settings are written and before the app exists, so both use the fresh
        // home folder.
        config_home_.emplace("XDG_CONFIG_HOME", home_.string());
        vistrel::testing::write_bytes(
            home_ / "com.vistrel.desktop" / "deployment.json",
            nlohmann::json{{"base_url", service().https_url()}, {"upload_api_key", kKey}}.dump());
        // The app is built only after its deployment file exists. It manages the same `state`
        // object the tests inspect.
        t_ = std::make_unique<TestApp>([this](AppBuilder& b) { b.manage_state(state); });
        start_capture();
    }

    void TearDown() override {
        // The app goes first, so nothing is running when the environment variable and the folder
        // are removed.
        t_.reset();
        config_home_.reset();
        std::filesystem::remove_all(home_);
        ServiceTest::TearDown();
    }

    TestApp& t() { return *t_; }
    const AppHandle& app() { return t_->app(); }
    vistrel::testing::TestWindowSystem& windows() { return *t_->fx().windows; }
    const std::filesystem::path& home() const { return home_; }

    // Every other setting keeps its default. The ASSERT inside this helper returns only from the
    // helper, so callers go on after a failed save.
    void set_settings(bool copy_link, bool notify, bool agent_mode) {
        config::Config settings;
        settings.copyLinkAfterUpload = copy_link;
        settings.showNotification = notify;
        settings.agentMode = agent_mode;
        ASSERT_TRUE(config::save_config_file(settings).ok());
    }

    void set_clipboard_text(std::string text) {
        // The clipboard is shared with the command's thread, so it is read and written only under
        // its mutex.
        std::lock_guard lock(t_->fx().clipboard->mutex);
        t_->fx().clipboard->text = std::move(text);
    }
    std::optional<std::string> clipboard_text() {
        std::lock_guard lock(t_->fx().clipboard->mutex);
        return t_->fx().clipboard->text;
    }
    std::optional<RgbaPixels> clipboard_image() {
        std::lock_guard lock(t_->fx().clipboard->mutex);
        return t_->fx().clipboard->image;
    }
    // Each entry is a title and body pair, in the order shown.
    std::vector<std::pair<std::string, std::string>> notifications() { return t_->fx().notifications->shown(); }

    bool overlays_visible() {
        // A missing window counts as not visible.
        return std::all_of(kOverlays.begin(), kOverlays.end(), [this](const std::string& label) {
            auto window = windows().window(label);
            return window && window->visible;
        });
    }
    bool overlays_hidden() {
        // A missing window counts as not hidden either, so this is false once the overlays have
        // closed.
        return std::all_of(kOverlays.begin(), kOverlays.end(), [this](const std::string& label) {
            auto window = windows().window(label);
            return window && !window->visible;
        });
    }

    // The capture is still under way, its overlays shown: the page may act again or cancel.
    void expect_capture_goes_on() {
        EXPECT_TRUE(state->capturing.snapshot());
        EXPECT_EQ(state->overlay_labels.snapshot(), kOverlays);
        EXPECT_TRUE(overlays_visible());
        // No window of any kind may have closed while the capture goes on.
        EXPECT_TRUE(windows().closed().empty());
    }

    // The capture has ended: its overlays closed and the capturing flag cleared.
    void expect_capture_ended() {
        // The labels are not checked here, only the flag and the closing of every overlay.
        EXPECT_FALSE(state->capturing.snapshot());
        const auto closed = windows().closed();
        for (const auto& label : kOverlays)
            EXPECT_NE(std::find(closed.begin(), closed.end(), label), closed.end()) << label << " still open";
    }

    std::vector<SentEvent> badge_events() {
        std::vector<SentEvent> events;
        // Only the two badge events count. Any other sent event is ignored.
        for (auto& sent : windows().sent_events())
            if (sent.event == "upload-done" || sent.event == "show-success") events.push_back(sent);
        return events;
    }

    // When `label` was created or closed for the `nth` time (from 0).
    std::optional<Clock::time_point> when(WindowChange::Kind kind, const std::string& label, std::size_t nth = 0) {
        for (const auto& change : windows().history()) {
            if (change.kind != kind || change.label != label) continue;
            // `nth` counts down once for each matching change, so nth=1 returns the time of the
            // second one.
            if (nth-- == 0) return change.at;
        }
        return std::nullopt;
    }

    // The badge appeared after the capture ended, received exactly `event` with `payload` to every
    // page, closed no sooner than `linger` later, and the command answered after that.
    void expect_badge_reported(const std::string& event, const Json& payload, std::chrono::milliseconds linger,
                               Clock::time_point answered) {
        const auto events = badge_events();
        // Exactly one badge event: a second report would fail the test.
        ASSERT_EQ(events.size(), 1u);
        // No window means the event was broadcast to every page.
        EXPECT_EQ(events[0].window, std::nullopt);
        EXPECT_EQ(events[0].event, event);
        EXPECT_EQ(events[0].payload, payload);
        // Only the first overlay's closing is compared with the badge's creation.
        const auto overlay_closed = when(WindowChange::Kind::Closed, kOverlays[0]);
        const auto created = when(WindowChange::Kind::Created, "badge");
        const auto closed = when(WindowChange::Kind::Closed, "badge");
        ASSERT_TRUE(overlay_closed && created && closed);
        EXPECT_LE(*overlay_closed, *created);
        EXPECT_LE(*created, events[0].at);
        // Measured from the event, not from the creation: the badge must stay at least `linger`
        // after it reported.
        EXPECT_GE(*closed - events[0].at, linger);
        // The command must not answer before its badge has closed.
        EXPECT_LE(*closed, answered);
        EXPECT_FALSE(windows().window("badge"));
    }

    // Created with the fixture, before SetUp hands it to the app.
    std::shared_ptr<AppState> state = std::make_shared<AppState>();

private:
    // The overlays shown and taking input, as once their pages have drawn the capture.
    void start_capture() {
        for (const auto& label : kOverlays) {
            WindowOptions overlay{label, "windows/overlay.html"};
            // An ASSERT here returns from start_capture only. SetUp still runs to its end.
            ASSERT_TRUE(windows().build_webview_window(overlay).ok());
        }
        // The state is set after both windows exist, so the state's labels match windows that are
        // open.
        state->overlay_labels.set(kOverlays);
        state->capturing.set(true);
    }

    std::filesystem::path home_;
    std::optional<vistrel::testing::ScopedEnv> config_home_;
    std::unique_ptr<TestApp> t_;
};

}  // namespace vistrel::commands::test
