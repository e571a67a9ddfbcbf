/*
 * Tests copy_image. It decodes a base64 PNG data URL, checks the picture's size against limits
 * taken from the monitors, and puts the pixels on the clipboard. It then shows a notification when
 * the settings allow, ends the capture and shows the success badge. Failure cases must answer the
 * exact error text and leave the clipboard, notifications, windows and capture untouched. The
 * SharingTest fixture supplies the overlays, fakes and checks.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "commands/sharing/badge_window.hpp"
#include "commands/sharing/sharing_commands.hpp"
#include "image/image_decoder.hpp"
#include "sharing_fixture.hpp"

namespace vistrel::commands::test {
namespace {

using Shown = std::vector<std::pair<std::string, std::string>>;

class CopyImage : public SharingTest {};

TEST_F(CopyImage, PutsThePicturesPixelsOnTheClipboardThenEndsTheCaptureAndShowsTheBadge) {
    const auto pixels = test_pixels(5, 3);
    const auto outcome = finish(app(), copy_image(app(), png_data_url(png_of(5, 3, pixels))));
    // Taken right after the command answered, for the badge timing check.
    const auto answered = Clock::now();

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome->dump(), R"({"success":true})");
    const auto image = clipboard_image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 5u);
    EXPECT_EQ(image->height, 3u);
    EXPECT_EQ(image->bytes, pixels);
    EXPECT_EQ(notifications(), (Shown{{"Vistrel", "Imagem copiada!"}}));
    expect_capture_ended();
    expect_badge_reported("show-success", Json("Imagem copiada!"), kSuccessLinger, answered);
}

TEST_F(CopyImage, WithoutNotificationsOnlyTheBadgeReports) {
    set_settings(true, false, false);
    const auto outcome = finish(app(), copy_image(app(), png_data_url(png_of(1, 1, test_pixels(1, 1)))));
    const auto answered = Clock::now();

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(notifications().empty());
    expect_badge_reported("show-success", Json("Imagem copiada!"), kSuccessLinger, answered);
}

TEST_F(CopyImage, WithoutBadgeAnswersWithoutWaiting) {
    // A failed badge creation must not delay the answer by the linger, and the copy and the
    // capture's end still happen.
    windows().fail_create.insert("badge");
    const auto started = Clock::now();
    const auto outcome = finish(app(), copy_image(app(), png_data_url(png_of(2, 2, test_pixels(2, 2)))));

    EXPECT_LT(Clock::now() - started, kSuccessLinger);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(clipboard_image());
    EXPECT_TRUE(badge_events().empty());
    expect_capture_ended();
}

TEST_F(CopyImage, APictureUpToTwiceTheLargestMonitorIsCopied) {
    {
        std::lock_guard lock(t().fx().screens->mutex);
        // The largest monitor is 64 × 48, or 3072 pixels. At 96 × 64, the picture's 6144 pixels
        // are exactly twice that, so it sits on the limit and passes.
        t().fx().screens->monitors = {{"small", 0, 0, 32, 32, 1.0f, true}, {"large", 32, 0, 64, 48, 1.0f, false}};
    }
    const auto outcome = finish(app(), copy_image(app(), png_data_url(png_of(96, 64, test_pixels(96, 64)))));

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    ASSERT_TRUE(clipboard_image());
    EXPECT_EQ(clipboard_image()->width, 96u);
}

struct CopyFailureCase {
    const char* name;
    std::string data_url;
    bool clipboard_refuses;
    std::string error;
};

void PrintTo(const CopyFailureCase& c, std::ostream* out) { *out << c.name; }

class CopyFailure : public SharingTest, public ::testing::WithParamInterface<CopyFailureCase> {};

TEST_P(CopyFailure, AnswersTheTextAndChangesNothingElse) {
    const auto& row = GetParam();
    {
        std::lock_guard lock(t().fx().clipboard->mutex);
        t().fx().clipboard->fail = row.clipboard_refuses;
    }
    const auto outcome = finish(app(), copy_image(app(), row.data_url));

    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), row.error);
    EXPECT_FALSE(clipboard_image());
    EXPECT_TRUE(notifications().empty());
    // Only the fixture's overlay creations are in the history.
    EXPECT_TRUE(windows().history().size() == kOverlays.size()) << "a window was opened or closed";
    expect_capture_goes_on();
}

const std::vector<std::uint8_t> kGif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
const std::vector<std::uint8_t> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What the image library says of these bytes: the command passes it on unchanged.
std::string image_library_text(const std::vector<std::uint8_t>& bytes) {
    // The expected text comes from the decoder itself, so the case follows the library's wording.
    auto decoded = image::decode_image(bytes);
    return decoded ? std::string("decoded") : decoded.error();
}

// A URL with no comma is refused before any decoding. A carriage return fails base64 at offset 4,
// right after the four valid symbols. Payloads that decode but are no PNG the library reads pass
// its text on. The 97 × 64 picture holds 6208 pixels, over the 6144 total.
INSTANTIATE_TEST_SUITE_P(
    Failures, CopyFailure,
    ::testing::Values(
        CopyFailureCase{"NoComma", "data:image/png;base64", false, "dataUrl inválido"},
        CopyFailureCase{"LineBreakInPayload", "data:image/png;base64,iVBO\r\nRw0K", false,
                        "Invalid symbol 13, offset 4."},
        CopyFailureCase{"EmptyPayload", "data:image/png;base64,", false, image_library_text({})},
        CopyFailureCase{"NotAnImageTheLibraryDecodes", png_data_url(kGif), false, image_library_text(kGif)},
        CopyFailureCase{"TruncatedPng", png_data_url(kPngSignature), false, image_library_text(kPngSignature)},
        CopyFailureCase{"ClipboardRefuses", png_data_url(png_of(1, 1, test_pixels(1, 1))), true,
                        "clipboard unavailable"},
        // The one monitor is 64 × 48: a picture of more than twice its pixels is no capture.
        CopyFailureCase{"MorePixelsThanTwiceTheMonitor", png_data_url(png_of(97, 64, test_pixels(97, 64))), false,
                        "A imagem é grande demais: 97 × 64 pixels (no máximo 16384 por lado e 6144 no total)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrel::commands::test
