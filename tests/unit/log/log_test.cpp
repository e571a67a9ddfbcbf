/*
 * Tests three parts of logging: format_record's fixed bracketed layout, SizeLimitedFile's rule for
 * when its file is deleted or restarted against a byte limit, and the process-wide logger set
 * through configure. The SizeLimitedFile tests write a file of a chosen size before open, because
 * open applies the limit to what is already there. The Logger tests reconfigure the shared logger
 * and end with configure(Settings{}), which the blocked-path test shows clears the recorded
 * failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "log/log.hpp"
#include "log/log_file.hpp"
#include "log/log_file_failure.hpp"

namespace fs = std::filesystem;
using namespace vistrel::log;

namespace {

// Adding the process id to the name keeps parallel runs apart, and remove_all clears anything an
// earlier run left, so each test starts from an empty folder.
fs::path fresh_dir(const std::string& name) {
    auto dir = fs::temp_directory_path() / ("vistrel-log-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string read_all(const fs::path& path) {
    // Binary mode keeps every byte, line feeds included, so sizes and contents compare exactly.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates or truncates the file to exactly count bytes, standing in for a log left by an earlier
// run.
void write_bytes(const fs::path& path, std::size_t count) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(count, 'x');
}

}  // namespace

// The instant is built in sys_seconds, so the expected text is UTC wall time. An empty message
// still leaves the space after the level bracket.
TEST(LogRecord, LayoutIsBracketedFieldsInUtc) {
    using namespace std::chrono;
    // 2026-03-05 07:08:09 UTC
    const sys_seconds when = sys_days{year{2026} / 3 / 5} + hours{7} + minutes{8} + seconds{9};
    EXPECT_EQ(format_record(Level::Info, "vistrel", "setup: iniciando Vistrel v1.2.0", when),
              "[2026-03-05][07:08:09][vistrel][INFO] setup: iniciando Vistrel v1.2.0");
    EXPECT_EQ(format_record(Level::Error, "vistrel::commands", "x", when),
              "[2026-03-05][07:08:09][vistrel::commands][ERROR] x");
    EXPECT_EQ(format_record(Level::Warn, "t", "", when), "[2026-03-05][07:08:09][t][WARN] ");
    EXPECT_EQ(format_record(Level::Debug, "t", "m", when), "[2026-03-05][07:08:09][t][DEBUG] m");
}

// 39,990 existing bytes plus 50 new ones make 40,040, which is over 40,000, so the old content is
// dropped and the file holds only the new record.
TEST(SizeLimitedFile, RecordThatWouldPassTheLimitRestartsTheFile) {
    auto dir = fresh_dir("restart");
    auto path = dir / "Vistrel.log";
    write_bytes(path, 39'990);
    SizeLimitedFile file;
    ASSERT_TRUE(file.open(path, 40'000));
    EXPECT_EQ(file.counted_size(), 39'990u);
    const std::string record(49, 'r');  // 50 bytes with its line feed
    file.write_line(record);
    EXPECT_EQ(read_all(path), record + "\n");
}

// 39,990 plus 10 reaches exactly 40,000, and this is still appended, so a record may bring the
// file up to the limit but not past it.
TEST(SizeLimitedFile, RecordThatFitsExactlyIsAppended) {
    auto dir = fresh_dir("fits");
    auto path = dir / "Vistrel.log";
    write_bytes(path, 39'990);
    SizeLimitedFile file;
    ASSERT_TRUE(file.open(path, 40'000));
    file.write_line(std::string(9, 'r'));  // 10 bytes: exactly 40,000
    EXPECT_EQ(fs::file_size(path), 40'000u);
}

// On open, an existing file of 40,000 or 40,001 bytes is emptied, while 39,999 bytes is kept as it
// is. counted_size must match the size on disk in every case.
TEST(SizeLimitedFile, StartUpRuleDeletesAtOrOverTheLimitOnly) {
    struct Case {
        std::size_t existing;
        std::uintmax_t expected_size;
    };
    for (const Case c : {Case{40'000, 0}, Case{40'001, 0}, Case{39'999, 39'999}, Case{0, 0}}) {
        auto dir = fresh_dir("startup");
        auto path = dir / "Vistrel.log";
        write_bytes(path, c.existing);
        SizeLimitedFile file;
        ASSERT_TRUE(file.open(path, 40'000));
        EXPECT_EQ(fs::file_size(path), c.expected_size) << "existing " << c.existing;
        EXPECT_EQ(file.counted_size(), c.expected_size);
    }
}

// A first record larger than the whole limit is still written in full rather than cut. The next
// record then restarts the file, because 501 bytes plus 5 is over 100.
TEST(SizeLimitedFile, OversizedRecordIntoEmptyFileIsWrittenWhole) {
    auto dir = fresh_dir("oversized");
    auto path = dir / "Vistrel.log";
    SizeLimitedFile file;
    ASSERT_TRUE(file.open(path, 100));
    const std::string big(500, 'b');
    file.write_line(big);
    EXPECT_EQ(read_all(path), big + "\n");
    file.write_line("next");
    EXPECT_EQ(read_all(path), "next\n");
}

// Whoever runs the tests (root too): the folder's place is taken by a file, or the file's by a folder.
TEST(Logger, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    // Each folder layout makes opening fail with a different system reason, so the expected
    // failure text names both the full file path and that reason.
    auto dir = fresh_dir("blocked");
    std::ofstream(dir / "logs") << "not a folder";
    fs::create_directories(dir / "open" / "Vistrel.log");
    const struct {
        const char* name;
        fs::path folder;
        const char* reason;
    } cases[] = {
        {"folder cannot be made", dir / "logs" / "app", "Not a directory"},
        {"file is a folder", dir / "open", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // configure does not fail outright. The open error is kept as text, which log_file_failure
        // then reports.
        configure(Settings{Level::Debug, c.folder, "Vistrel.log", kDefaultSizeLimit, false});
        EXPECT_EQ(log_file_failure(), fmt::format("não foi possível abrir o arquivo de log \"{}\": {}",
                                                  (c.folder / "Vistrel.log").string(), c.reason));
    }
    // Reconfiguring with defaults clears the failure, so the message does not carry over into
    // later tests.
    configure(Settings{});
    EXPECT_EQ(log_file_failure(), std::nullopt);
}

// Eight threads each write 200 records, so exactly 1,600 lines are expected. If two records shared
// or split a line, the line count or the marker check would fail.
TEST(Logger, EachRecordOnceInFileAndLinesNeverMix) {
    auto dir = fresh_dir("threads");
    configure(Settings{Level::Debug, dir / "logs", "Vistrel.log", 10'000'000, false});
    EXPECT_EQ(log_file_failure(), std::nullopt);
    constexpr int kThreads = 8, kRecords = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kRecords; ++i) info("vistrel", fmt::format("thread {} record {}", t, i));
        });
    for (auto& th : threads) th.join();
    // Trace is below the configured Debug level, so this record must not appear and the count
    // stays at 1,600.
    write(Level::Trace, "vistrel", "dropped below the limit");
    configure(Settings{});  // release the file

    std::istringstream lines(read_all(dir / "logs" / "Vistrel.log"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // Every line must carry the full INFO header. A line broken by another thread's output
        // would lack it.
        EXPECT_NE(line.find("][vistrel][INFO] thread "), std::string::npos) << line;
    }
    EXPECT_EQ(count, kThreads * kRecords);
}
