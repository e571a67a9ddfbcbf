/*
 * Tests the save_image command from a pending capture: the save dialog's title, suggested name and
 * PNG filter, what it writes to the chosen path, and how it answers. A dismissed dialog or any
 * failure is expected to keep the capture running with its overlays shown again and nothing
 * reported. A saved file is expected to end the capture and report through a notification and the
 * badge. Each test sets the dialog's answer with `pick` or `pick_path`, and can run code while the
 * dialog is open, before calling `finish`. A parameter table covers the failure answers.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/sharing/badge_window.hpp"
#include "commands/sharing/save_dialog.hpp"
#include "commands/sharing/sharing_commands.hpp"
#include "sharing_fixture.hpp"

namespace vistrel::commands::test {
namespace {

namespace fs = std::filesystem;
using vistrel::testing::read_bytes;
using vistrel::testing::write_bytes;
using Shown = std::vector<std::pair<std::string, std::string>>;

// Every byte value: the file must get them as they are, whatever format they form.
std::vector<std::uint8_t> every_byte() {
    std::vector<std::uint8_t> bytes;
    // Fills positions 0 to 255, so byte 0 and byte 255 are both covered.
    for (int i = 0; i < 256; ++i) bytes.push_back(std::uint8_t(i));
    return bytes;
}

// Builds a string from the raw bytes so they can be compared with what `read_bytes` returns.
std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    // Directory order is unspecified, so comparing the list exactly only works for folders with
    // zero or one entry, as in these tests.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// Files this process writes may not grow past `bytes` while it lives (and the signal that
// would end the process is ignored, so the write fails instead).
class FileSizeLimit {
public:
    // Lowers only the soft limit, so the destructor can restore it.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Ignores SIGXFSZ before the limit takes effect, so a write past the limit fails with
        // "File too large" rather than ending the test process.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the limit before the signal handler, so no write can hit the limit while the signal
    // would end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    // Holds both limits as they were before the constructor changed the soft one.
    rlimit old_{};
    // The handler that was set for SIGXFSZ before this object ignored it.
    void (*old_handler_)(int) = nullptr;
};

class SaveImage : public SharingTest {
protected:
    void SetUp() override {
        SharingTest::SetUp();
        // If the base setup failed fatally, stop here and create no folder.
        if (HasFatalFailure()) return;
        // Inside the fresh home folder, so TearDown removes it with everything saved into it.
        folder_ = home() / "Imagens";
        fs::create_directories(folder_);
    }

    // What the user picks in the dialog; nothing dismisses it.
    void pick(std::optional<SaveDialogAnswer> answer) {
        // The dialog state is read and written only under its mutex, because the command runs on
        // the runtime's thread.
        std::lock_guard lock(dialogs().mutex);
        dialogs().answer = std::move(answer);
    }
    // Answers the dialog with a file path, given as a string.
    void pick_path(const fs::path& path) { pick(SaveDialogAnswer{SaveDialogAnswer::Kind::Path, path.string()}); }
    // The callback runs while the dialog is open. An exception it throws counts as the dialog
    // failing, and the command answers with that text (see DialogFailed).
    void while_dialog_open(std::function<void()> during) {
        std::lock_guard lock(dialogs().mutex);
        dialogs().while_open = std::move(during);
    }
    // One entry is recorded in `asked` for each dialog shown, so zero means the command failed
    // before it asked.
    std::size_t dialogs_shown() {
        std::lock_guard lock(dialogs().mutex);
        return dialogs().asked.size();
    }
    vistrel::testing::TestDialogs& dialogs() { return *t().fx().dialogs; }

    // Dismissal and failure alike: the overlays come back and the capture goes on, nothing shown.
    void expect_overlays_back() {
        expect_capture_goes_on();
        EXPECT_TRUE(notifications().empty());
        EXPECT_TRUE(badge_events().empty());
        // The badge window must not exist at all, neither open nor left behind.
        EXPECT_FALSE(windows().window("badge"));
    }

    fs::path folder_;
};

TEST_F(SaveImage, AsksWithTheTitleANameFromTheRequestTimeAndOnePngFilterWhileTheOverlaysAreHidden) {
    // Set from inside the dialog, so it shows whether the overlays were hidden at that moment
    // rather than afterwards.
    bool hidden_while_open = false;
    while_dialog_open([&] { hidden_while_open = overlays_hidden(); });
    pick(std::nullopt);
    // `before` and `after` bracket the call, so the millisecond stamp in the name must fall
    // between them.
    const auto before = request_time_ms(std::chrono::system_clock::now());
    const auto outcome = finish(app(), save_image(app(), *state, png_data_url(every_byte())));
    const auto after = request_time_ms(std::chrono::system_clock::now());

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(hidden_while_open);
    // Held for the rest of the test while it reads the recorded dialog.
    std::lock_guard lock(dialogs().mutex);
    ASSERT_EQ(dialogs().asked.size(), 1u);
    // Each recorded dialog is a title, a suggested name and one filter.
    const auto& [title, name, filter] = dialogs().asked[0];
    EXPECT_EQ(title, "Salvar Screenshot");
    ASSERT_TRUE(name.starts_with("screenshot-") && name.ends_with(".png")) << name;
    // Removes the 11-character "screenshot-" prefix and the 4-character ".png" suffix:
    // "screenshot-1700000000123.png" has 28 characters, so the substring is (11, 13), which gives
    // 1700000000123.
    const auto millis = std::stoull(name.substr(11, name.size() - 15));
    EXPECT_EQ(name, suggested_file_name(millis));
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);
    EXPECT_EQ(filter.name, "Imagens PNG");
    EXPECT_EQ(filter.extensions, std::vector<std::string>{"png"});
}

TEST(SaveDialogName, RequestTimeIsWholeMillisecondsAndZeroBeforeNineteenSeventy) {
    using namespace std::chrono;
    // The time is truncated, not rounded: 123,999,999 ns give 123 ms, so the result is
    // 1,700,000,000,123.
    EXPECT_EQ(request_time_ms(system_clock::time_point(seconds(1'700'000'000) + nanoseconds(123'999'999))),
              1'700'000'000'123u);
    // Any time before the epoch gives 0, not a negative or wrapped value.
    EXPECT_EQ(request_time_ms(system_clock::time_point(seconds(-5))), 0u);
    EXPECT_EQ(suggested_file_name(0), "screenshot-0.png");
    EXPECT_EQ(suggested_file_name(1'700'000'000'123u), "screenshot-1700000000123.png");
}

TEST_F(SaveImage, DismissingTheDialogShowsTheOverlaysAgainAndTheCaptureGoesOn) {
    pick(std::nullopt);
    const auto outcome = finish(app(), save_image(app(), *state, png_data_url(every_byte())));

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // A dismissed dialog still counts as success. The answer carries only the canceled flag.
    EXPECT_EQ(outcome->dump(), R"({"canceled":true})");
    expect_overlays_back();
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{});
}

TEST_F(SaveImage, WritesTheBytesUnchangedUnderTheExactPathThenEndsTheCaptureAndShowsTheBadge) {
    const auto bytes = every_byte();
    const fs::path target = folder_ / "captura";  // typed without ".png": nothing is added
    pick_path(target);
    // With umask 027 a new file gets 0666 minus 027, which is 0640. The old mask is put back right
    // after the call.
    const mode_t old_mask = ::umask(027);
    const auto outcome = finish(app(), save_image(app(), *state, png_data_url(bytes)));
    ::umask(old_mask);
    // Taken after the command answered, so the badge must have closed before this time.
    const auto answered = Clock::now();

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // nlohmann::json keeps object keys sorted, so both sides dump "path" before "success".
    EXPECT_EQ(outcome->dump(), nlohmann::json({{"path", target.string()}, {"success", true}}).dump());
    EXPECT_EQ(read_bytes(target), as_text(bytes));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640)) << "a new file gets the user's usual mode";
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"captura"});
    // Each notification is a title and body pair.
    EXPECT_EQ(notifications(), (Shown{{"Vistrel", "Imagem salva!"}}));
    expect_capture_ended();
    expect_badge_reported("show-success", Json("Imagem salva!"), kSuccessLinger, answered);
}

TEST_F(SaveImage, AnEmptyPayloadGivesAnEmptyFileAndWithoutNotificationsOnlyTheBadgeReports) {
    // copy_link on, notifications off, agent mode off: the badge must still report the save.
    set_settings(true, false, false);
    const fs::path target = folder_ / "vazio.png";
    // An existing file must be overwritten completely, down to zero bytes, not appended to or
    // kept.
    write_bytes(target, "conteúdo anterior");
    pick_path(target);
    // Nothing follows the comma, so the payload decodes to zero bytes.
    const auto outcome = finish(app(), save_image(app(), *state, "data:image/png;base64,"));
    const auto answered = Clock::now();

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_TRUE(notifications().empty());
    expect_capture_ended();
    expect_badge_reported("show-success", Json("Imagem salva!"), kSuccessLinger, answered);
}

TEST_F(SaveImage, APathThatIsNotUtf8IsWrittenAsItIsAndAnsweredWithReplacementCharacters) {
    // The lone byte makes the file name invalid UTF-8. The file must be created under exactly
    // those bytes.
    pick(SaveDialogAnswer{SaveDialogAnswer::Kind::Path, (folder_ / "captura-\xE7.png").string()});
    // The badge cannot be created. The save must still succeed.
    windows().fail_create.insert("badge");
    const auto outcome = finish(app(), save_image(app(), *state, png_data_url(every_byte())));

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(read_bytes(folder_ / "captura-\xE7.png"), as_text(every_byte()));
    // The JSON answer cannot carry the raw byte, so the path in the answer has the replacement
    // character in its place.
    EXPECT_EQ((*outcome)["path"], (folder_ / "captura-\xEF\xBF\xBD.png").string());
}

// Declared here because the case struct names SaveFailure in its callback type, and SaveFailure
// needs the complete case struct as its parameter type.
class SaveFailure;

struct SaveFailureCase {
    const char* name;
    std::string data_url;
    bool dialog_shown;
    // Runs on the fixture before the command, to set the dialog's answer or its open-time
    // callback.
    std::function<void(SaveFailure&)> arrange;
    std::string error;
};

// Lets gtest print a case by its name in failure messages, not as raw bytes.
void PrintTo(const SaveFailureCase& c, std::ostream* out) { *out << c.name; }

// The using-declarations make the protected helpers public, so the case lambdas outside the class
// can call them.
class SaveFailure : public SaveImage, public ::testing::WithParamInterface<SaveFailureCase> {
public:
    using SaveImage::folder_;
    using SaveImage::pick;
    using SaveImage::pick_path;
    using SaveImage::while_dialog_open;
};

TEST_P(SaveFailure, ShowsTheOverlaysAgainAndAnswersTheText) {
    const auto& row = GetParam();
    // Arranges the dialog before the command starts, so it sees the chosen answer.
    row.arrange(*this);
    const auto outcome = finish(app(), save_image(app(), *state, row.data_url));

    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), row.error);
    // A malformed data URL is rejected before any dialog is shown. Each other row reaches the
    // dialog exactly once.
    EXPECT_EQ(dialogs_shown(), row.dialog_shown ? 1u : 0u);
    expect_overlays_back();
}

// Built at namespace scope during static initialisation. `every_byte` and `png_data_url` are both
// defined before this point in the translation unit.
const std::string kBytes = png_data_url(every_byte());

// The generator names each instance after its row, e.g.
// Failures/SaveFailure.ShowsTheOverlaysAgainAndAnswersTheText/NoComma.
INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailure,
    ::testing::Values(
        SaveFailureCase{"NoComma", "sem virgula", false, [](SaveFailure& f) { f.pick_path(f.folder_ / "a.png"); },
                        "dataUrl inválido"},
        SaveFailureCase{"SecondCommaInPayload", "data:image/png;base64,AAAA,AAAA", false,
                        [](SaveFailure& f) { f.pick_path(f.folder_ / "a.png"); }, "Invalid symbol 44, offset 4."},
        SaveFailureCase{"LocationThatIsNoPath", kBytes, true,
                        [](SaveFailure& f) {
                            // A location given as a URL rather than a file path, which the command
                            // refuses after the dialog.
                            f.pick(SaveDialogAnswer{SaveDialogAnswer::Kind::Url, "sftp://servidor/a.png"});
                        },
                        "Tipo de path não suportado"},
        SaveFailureCase{"FolderMissing", kBytes, true,
                        [](SaveFailure& f) { f.pick_path(f.folder_ / "sumiu" / "a.png"); },
                        "No such file or directory"},
        SaveFailureCase{"DialogFailed", kBytes, true,
                        [](SaveFailure& f) {
                            // The exception stands for the dialog failing to open. Its text
                            // becomes the command's error.
                            f.while_dialog_open([] { throw std::runtime_error("o diálogo não abriu"); });
                        },
                        "o diálogo não abriu"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveImage, AFailedWriteKeepsTheExistingFileWholeAndBringsTheOverlaysBack) {
    const fs::path target = folder_ / "importante.png";
    write_bytes(target, "versão antiga");
    pick_path(target);
    // 4096 bytes go far past the 64-byte limit set below.
    const std::vector<std::uint8_t> larger(4096, 0xAB);

    // Declared outside the block so the size limit is lifted when the block ends, before any
    // assertion or later write runs.
    Result<Json> outcome = fail("");
    {
        const FileSizeLimit limit(64);
        outcome = finish(app(), save_image(app(), *state, png_data_url(larger)));
    }

    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "File too large");
    // The failed write must leave the old contents whole, not truncated.
    EXPECT_EQ(read_bytes(target), "versão antiga");
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"importante.png"}) << "a temporary file was left";
    expect_overlays_back();
}

}  // namespace
}  // namespace vistrel::commands::test
