/*
 * Tests replace_file_atomically in a scratch folder. One test kills a save partway through writing
 * its temporary file. It then checks that the old content survives and that the next save of the
 * same file removes that leftover, while look-alike names stay. The other test checks that a
 * replace keeps hard links sharing the new content. The fixture makes a new folder for each test
 * and deletes it in TearDown.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "common/file_io.hpp"
#include "unit/config/settings_folder.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::replace_file_atomically;
using vistrel::testing::fresh_folder;
using vistrel::testing::read_bytes;
using vistrel::testing::write_bytes;

// Collects only the top-level file names, as a set so comparisons ignore directory order.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class ReplaceFile : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(folder_); }
    // gtest builds a new fixture for every test, so each test gets its own fresh folder.
    const fs::path folder_ = fresh_folder("replace-file");
};

TEST_F(ReplaceFile, AKilledSavesTemporaryFileIsRemovedByTheNextSaveOfThatFile) {
    write_bytes(folder_ / "config.json", "old");
    // A save stopped between making its temporary file and the rename: a file size limit far below
    // what it writes kills it with SIGXFSZ in the middle of writing that file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ dumps core by default, so a zero core limit keeps that death from writing a core
        // file into the working folder.
        const rlimit no_core{0, 0};
        // A 1024-byte cap against a 512 KiB payload makes the write raise SIGXFSZ early. Resetting
        // it to SIG_DFL stops an inherited ignore from turning the signal into a plain error
        // return.
        const rlimit small_files{1024, 1024};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::setrlimit(RLIMIT_FSIZE, &small_files);
        ::signal(SIGXFSZ, SIG_DFL);
        (void)replace_file_atomically(folder_ / "config.json", std::string(512 * 1024, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A death by signal, not an error returned from the save, shows the save never reached its
    // rename.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not stopped while writing";
    // Two entries means config.json plus the temporary file the killed save left behind.
    ASSERT_EQ(entries(folder_).size(), 2u) << "the stopped save left no temporary file";
    ASSERT_EQ(read_bytes(folder_ / "config.json"), "old");

    // Names that only look alike are not the program's and stay.
    const std::set<std::string> others{".config.json.ab12C", ".config.json.ab12Cd.bak", "config.json.ab12Cd",
                                       ".settings.json.ab12Cd"};
    for (const auto& name : others) write_bytes(folder_ / name, "not ours");
    // A folder under a similar name must also survive the cleanup.
    fs::create_directory(folder_ / ".config.json.Folder");

    ASSERT_TRUE(replace_file_atomically(folder_ / "config.json", "new").ok());
    auto expected = others;
    expected.insert({"config.json", ".config.json.Folder"});
    // The expected set is the look-alikes plus config.json and the folder, so the only entry the
    // save removed is the killed save's temporary file.
    EXPECT_EQ(entries(folder_), expected);
    EXPECT_EQ(read_bytes(folder_ / "config.json"), "new");
}

TEST_F(ReplaceFile, EveryHardLinkSeesTheNewContent) {
    write_bytes(folder_ / "screenshot.png", "old");
    fs::create_hard_link(folder_ / "screenshot.png", folder_ / "other-name.png");

    ASSERT_TRUE(replace_file_atomically(folder_ / "screenshot.png", "new").ok());
    EXPECT_EQ(read_bytes(folder_ / "screenshot.png"), "new");
    EXPECT_EQ(read_bytes(folder_ / "other-name.png"), "new");
    // A count of 2 shows both names still share one inode. A rename over screenshot.png would have
    // left it a new file with count 1 and the old content under other-name.png.
    EXPECT_EQ(fs::hard_link_count(folder_ / "screenshot.png"), 2u);
    EXPECT_EQ(entries(folder_), (std::set<std::string>{"other-name.png", "screenshot.png"}));
}

}  // namespace
