/*
 * Tests the upload_image command against the local sharing service. A success table checks which
 * link reaches the clipboard under each settings mix. A failure table checks that the error text
 * is answered, the clipboard is left as it was, and the badge reports false for its failure
 * linger. Both tables expect the capture to end in every case. Two single tests cover an upload
 * whose badge cannot open, and an upload that must close only its own badge.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/sharing/badge_window.hpp"
#include "commands/sharing/sharing_commands.hpp"
#include "sharing_fixture.hpp"
#include "support/log_capture.hpp"

namespace vistrel::commands::test {
namespace {

using vistrel::testing::ServiceAnswer;

// Answers a POST to the upload endpoint with the given status, body and content type.
ServiceAnswer upload_answer(long status, std::string body, std::string content_type = "application/json") {
    return {"POST", "/api/upload", status, std::move(body), std::move(content_type)};
}

// "views" is in the service's answer but not in the command's result, which keeps only ext,
// raw_url and url, in sorted key order.
const std::string kFullAnswer =
    R"({"url":"https://v.example/s/abc","raw_url":"https://i.example/abc","ext":"png","views":3})";
const std::string kFullResult = R"({"ext":"png","raw_url":"https://i.example/abc","url":"https://v.example/s/abc"})";

struct SuccessCase {
    const char* name;
    bool agent_mode;
    bool copy_link;
    bool notify;
    std::string answer;
    std::string clipboard;  // "antes" when the clipboard keeps what it held
    bool notified;
    std::string result;
};

void PrintTo(const SuccessCase& c, std::ostream* out) { *out << c.name; }

class UploadSuccess : public SharingTest, public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(UploadSuccess, HandsTheLinkOverAsTheSettingsSayAndAnswersTheServiceLinks) {
    const auto& row = GetParam();
    set_settings(row.copy_link, row.notify, row.agent_mode);
    // Seeds the clipboard, so a row that does not copy can be told from one that copied nothing.
    set_clipboard_text("antes");
    service().set_answer(upload_answer(200, row.answer));
    // A real 3×2 PNG, so the exact uploaded bytes can be compared.
    const auto png = png_of(3, 2, test_pixels(3, 2));

    const auto outcome = finish(app(), upload_image(app(), png_data_url(png)));
    const auto answered = Clock::now();

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome->dump(), row.result);
    EXPECT_EQ(clipboard_text(), row.clipboard);
    using Shown = std::vector<std::pair<std::string, std::string>>;
    // The notification comes only when the link was copied: NoCopyNoNotification enables
    // notifications yet expects none.
    EXPECT_EQ(notifications(), (row.notified ? Shown{{"Vistrel", "Link copiado para o clipboard!"}} : Shown{}));
    expect_capture_ended();
    expect_badge_reported("upload-done", Json(true), kSuccessLinger, answered);

    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header_values("x-api-key"), std::vector<std::string>{kKey});
    ASSERT_EQ(requests[0].parts.size(), 1u);
    // The single multipart part must carry the PNG bytes unchanged.
    EXPECT_EQ(requests[0].parts[0].content, std::string(png.begin(), png.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UploadSuccess,
    ::testing::Values(
        SuccessCase{"ServiceLink", false, true, true, kFullAnswer, "https://v.example/s/abc", true, kFullResult},
        SuccessCase{"AgentModeDirectFileLink", true, true, true, kFullAnswer, "https://i.example/abc.png", true,
                    kFullResult},
        SuccessCase{"AgentModeWithoutExt", true, true, true, R"({"url":"U","raw_url":"R"})", "U", true,
                    R"({"ext":null,"raw_url":"R","url":"U"})"},
        SuccessCase{"AgentModeWithoutRawUrl", true, true, true, R"({"url":"U","ext":"png"})", "U", true,
                    R"({"ext":"png","raw_url":null,"url":"U"})"},
        SuccessCase{"AgentModeEmptyExtKeepsTheDot", true, true, true, R"({"url":"U","raw_url":"R","ext":""})", "R.",
                    true, R"({"ext":"","raw_url":"R","url":"U"})"},
        SuccessCase{"NoCopyNoNotification", false, false, true, kFullAnswer, "antes", false, kFullResult},
        SuccessCase{"CopyWithoutNotification", false, true, false, kFullAnswer, "https://v.example/s/abc", false,
                    kFullResult}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    std::string data_url;
    std::optional<ServiceAnswer> answer;  // nothing: no request may be sent
    std::string error;                    // the answer text, or its beginning when it ends in "…"
    // Makes the fake clipboard refuse writes, after the upload itself succeeded.
    bool clipboard_refuses = false;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class UploadFailure : public SharingTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UploadFailure, TheBadgeReportsFalseForTwoSecondsAndTheCaptureStaysEnded) {
    const auto& row = GetParam();
    set_clipboard_text("antes");
    {
        // Set under the clipboard's mutex, because the command reads the flag from its own thread.
        std::lock_guard lock(t().fx().clipboard->mutex);
        t().fx().clipboard->fail = row.clipboard_refuses;
    }
    // Rows without an answer send no request: they fail on the data URL first.
    if (row.answer) service().set_answer(*row.answer);
    // Captures the log for the whole command, so the refused-link error can be checked afterwards.
    const vistrel::testing::LogCapture log;

    const auto outcome = finish(app(), upload_image(app(), row.data_url));
    const auto answered = Clock::now();

    ASSERT_FALSE(outcome.ok());
    // The ellipsis "…" takes 3 bytes in UTF-8, so removing 3 bytes leaves the expected prefix.
    if (row.error.ends_with("…")) {
        EXPECT_TRUE(outcome.error().starts_with(row.error.substr(0, row.error.size() - 3))) << outcome.error();
    } else {
        EXPECT_EQ(outcome.error(), row.error);
    }
    EXPECT_EQ(service().requests().size(), row.answer ? 1u : 0u);
    EXPECT_EQ(clipboard_text(), "antes");
    EXPECT_TRUE(notifications().empty());
    expect_capture_ended();
    expect_badge_reported("upload-done", Json(false), kFailureLinger, answered);
    // The uploaded link never reaches the user otherwise.
    EXPECT_EQ(log.contains(log::Level::Error, log::kCommands,
                           "upload_image: link \"https://v.example/s/abc\" não copiado: clipboard unavailable"),
              row.clipboard_refuses);
}

// A short base64 payload, used wherever only the service's answer matters.
const std::string kPng = "data:image/png;base64,iVBORw0KGgo=";

INSTANTIATE_TEST_SUITE_P(
    Failures, UploadFailure,
    ::testing::Values(
        FailureCase{"NoComma", "data:image/png;base64;iVBORw0KGgo=", std::nullopt, "dataUrl inválido"},
        FailureCase{"SecondCommaInPayload", "data:image/png;base64,iVBO,Rw0KGgo=", std::nullopt,
                    "Invalid symbol 44, offset 4."},
        FailureCase{"ServiceError", kPng, upload_answer(500, R"({"error":"Cota excedida"})"), "Cota excedida"},
        FailureCase{"AnswerWithoutUrl", kPng, upload_answer(200, R"({"url":null})"), "Upload falhou"},
        FailureCase{"HtmlErrorPage", kPng, upload_answer(404, "<html>404</html>", "text/html"),
                    "Resposta inválida do servidor: …"},
        // The upload went through, but no notification or badge may say the link was copied.
        FailureCase{"ClipboardRefusesTheLink", kPng, upload_answer(200, kFullAnswer), "clipboard unavailable", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharingTest, UploadWithoutBadgeAnswersWithoutWaiting) {
    // With no badge there is no linger to wait for, so the command must answer in less than
    // kSuccessLinger.
    windows().fail_create.insert("badge");
    service().set_answer(upload_answer(200, kFullAnswer));
    const auto started = Clock::now();

    // Nothing after the comma: zero bytes, uploaded as an empty image part.
    const auto outcome = finish(app(), upload_image(app(), "data:,"));

    EXPECT_LT(Clock::now() - started, kSuccessLinger);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome->dump(), kFullResult);
    EXPECT_TRUE(badge_events().empty());
    expect_capture_ended();
    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].parts.size(), 1u);
    // The part is sent even though it is empty.
    EXPECT_EQ(requests[0].parts[0].content, "");
}

TEST_F(SharingTest, UploadClosesOnlyTheBadgeItOpened) {
    service().set_answer([] {
        auto answer = upload_answer(200, kFullAnswer);
        // The 0.3 s delay keeps the upload running while the second badge is opened.
        answer.delay_seconds = 0.3;
        return answer;
    }());
    auto upload = start(app(), upload_image(app(), kPng));
    // Waits until the upload has opened its badge, so the later badge is opened after it.
    ASSERT_TRUE(TestApp::eventually([&] { return windows().window("badge").has_value(); }));

    // A later action opens its own badge while the upload is still running.
    ASSERT_TRUE(create_badge_window(app()));
    ASSERT_TRUE(answer_of(upload).ok());

    EXPECT_TRUE(windows().window("badge")) << "the upload closed the later action's badge";
    // The two overlays plus exactly one badge, the upload's own.
    EXPECT_EQ(windows().closed().size(), kOverlays.size() + 1);
}

}  // namespace
}  // namespace vistrel::commands::test
