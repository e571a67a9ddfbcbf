/*
 * Tests that saving never exposes a partial settings file. One test SIGKILLs a child that saves in
 * a loop at a random moment, then parses the file and accepts only one of two records. Another
 * caps file size so a save fails partway, then checks the error text, the unchanged old file and
 * that nothing is left over. A third runs four writer threads against two reader threads and
 * requires every load to equal one of the written records.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/config.hpp"
#include "config/config_file.hpp"
#include "settings_folder.hpp"
#include "support/child_process.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::config::Config;
using vistrel::config::load_config;
using vistrel::config::read_config;
using vistrel::config::save_config_file;
using vistrel::testing::read_bytes;
using vistrel::testing::SettingsFolderTest;

// Two records far apart in size, so a write cut short or two writes mixed cannot read as either.
Config small_record() { return vistrel::testing::all_changed(); }

// A 256 KiB hotkey and a different image format make this record easy to tell apart from the small
// one.
Config large_record() {
    Config config = vistrel::testing::all_changed();
    config.hotkey = std::string(256 * 1024, 'k');
    config.imageFormat = "webp";
    return config;
}

// Retries waitpid when a signal interrupts it; callers ignore the status it returns.
int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Lists every entry except config.json, so any leftover temporary file shows up.
std::vector<fs::path> leftovers(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "config.json") found.push_back(entry.path());
    return found;
}

// The child saves the two records in turn and reports each finished save on a pipe. Each kill
// comes only once both records have been saved, so it always meets the stream of saves, however
// slowly the child got going on a loaded machine.
TEST_F(SettingsFolderTest, SaveKilledAtAnyMomentLeavesTheOldOrTheNewSettings) {
    const Config small = small_record();
    const Config large = large_record();
    ASSERT_TRUE(save_config_file(small).ok());
    // A fixed seed makes the kill delays repeat from run to run.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    for (int round = 0; round < 150; ++round) {
        // reports[0] is the read end, kept by the parent; reports[1] is the write end, kept by the
        // child.
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            for (unsigned i = 0;; ++i) {
                // Odd i saves the small record, so the child alternates large, small, large, and
                // so on.
                const bool is_small = i % 2;
                (void)save_config_file(is_small ? small : large);
                // Once a report cannot be written, the child exits.
                if (::write(reports[1], is_small ? "s" : "l", 1) != 1) ::_exit(1);
            }
        }
        ::close(reports[1]);
        // The parent's write end is already closed, so read returns 0 once the child dies and the
        // loop ends instead of blocking.
        bool saved_small = false, saved_large = false;
        char kind;
        // Waits until both kinds have been reported, so the kill always lands after at least one
        // complete save of each.
        while (!(saved_small && saved_large) && ::read(reports[0], &kind, 1) == 1)
            (kind == 's' ? saved_small : saved_large) = true;
        ASSERT_TRUE(saved_small && saved_large) << "round " << round << ": the child stopped saving";
        // A delay of 0 to 4000 microseconds spreads the kill across all stages of whichever save
        // is running.
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        wait_for(child);
        ::close(reports[0]);

        // read_config parses the raw bytes so a broken file fails here with its error, instead of
        // quietly becoming defaults.
        auto read = read_config(read_bytes(settings_path()));
        ASSERT_TRUE(read.ok()) << "round " << round << ": " << read.error();
        ASSERT_TRUE(*read == small || *read == large) << "round " << round;
    }
}

TEST_F(SettingsFolderTest, WriteThatFailsHalfwayLeavesTheOldFileAndNoTemporary) {
    ASSERT_TRUE(save_config_file(small_record()).ok());
    const std::string before = read_bytes(settings_path());
    // In a child, cap the size of files it may write so the large write fails partway.
    const auto child = vistrel::testing::run_in_child([] {
        ::signal(SIGXFSZ, SIG_IGN);
        // A 64 KiB cap is well below the 256 KiB record. With SIGXFSZ ignored, the write fails
        // with an error rather than killing the child, and save_config_file returns that error's
        // text.
        const rlimit cap{64 * 1024, 64 * 1024};
        // Exits with 2 if the limit could not be set, so the test does not pass without the cap in
        // place.
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(2);
        const auto saved = save_config_file(large_record());
        // Hands either the marker "saved" or the error text back to the parent.
        return saved.ok() ? std::string("saved") : saved.error();
    });
    ASSERT_TRUE(child.ended_well()) << "child status " << child.status;

    EXPECT_EQ(child.text, "File too large");
    EXPECT_EQ(read_bytes(settings_path()), before);
    EXPECT_TRUE(leftovers(settings_path().parent_path()).empty());
}

TEST_F(SettingsFolderTest, ConcurrentSavesAndLoadsNeverSeeAPartialFile) {
    std::vector<Config> records;
    for (int i = 0; i < 4; ++i) {
        Config config = vistrel::testing::all_changed();
        // Hotkeys of 16, 32, 48 and 64 KiB, made of 'a' to 'd', make each record a distinct size.
        config.hotkey = std::string(16 * 1024 * (i + 1), static_cast<char>('a' + i));
        records.push_back(config);
    }
    ASSERT_TRUE(save_config_file(records[0]).ok());

    // Readers keep loading until every writer has done its 40 saves.
    std::atomic<int> writers_left = static_cast<int>(records.size());
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (const Config& record : records) {
        // Each writer copies its own record; everything else is shared by reference.
        threads.emplace_back([&, record] {
            for (int i = 0; i < 40; ++i)
                if (!save_config_file(record).ok()) ++failures;
            --writers_left;
        });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&] {
            while (writers_left > 0) {
                const Config loaded = load_config();
                // A partial file would load as defaults. The defaults match none of the records,
                // so any torn read counts as a failure.
                if (std::find(records.begin(), records.end(), loaded) == records.end()) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(leftovers(settings_path().parent_path()).empty());
}

}  // namespace
