#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "common/file_io.hpp"
#include "unit/config/settings_folder.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::replace_file_atomically;
using vistrel::testing::fresh_folder;
using vistrel::testing::read_bytes;
using vistrel::testing::write_bytes;

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class ReplaceFile : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(folder_); }
    const fs::path folder_ = fresh_folder("replace-file");
};

TEST_F(ReplaceFile, AKilledSavesTemporaryFileIsRemovedByTheNextSaveOfThatFile) {
    write_bytes(folder_ / "config.json", "old");
    // A save killed at every moment until one is caught between its temporary file and the rename.
    bool caught = false;
    for (int round = 0; round < 400 && !caught; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string large(512 * 1024, 'x');
            for (;;) (void)replace_file_atomically(folder_ / "config.json", large);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 + round * 7 % 3000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        caught = entries(folder_).size() > 1;
    }
    ASSERT_TRUE(caught) << "no kill left a temporary file";

    // Names that only look alike are not the program's and stay.
    const std::set<std::string> others{".config.json.ab12C", ".config.json.ab12Cd.bak", "config.json.ab12Cd",
                                       ".settings.json.ab12Cd"};
    for (const auto& name : others) write_bytes(folder_ / name, "not ours");
    fs::create_directory(folder_ / ".config.json.Folder");

    ASSERT_TRUE(replace_file_atomically(folder_ / "config.json", "new").ok());
    auto expected = others;
    expected.insert({"config.json", ".config.json.Folder"});
    EXPECT_EQ(entries(folder_), expected);
    EXPECT_EQ(read_bytes(folder_ / "config.json"), "new");
}

TEST_F(ReplaceFile, EveryHardLinkSeesTheNewContent) {
    write_bytes(folder_ / "screenshot.png", "old");
    fs::create_hard_link(folder_ / "screenshot.png", folder_ / "other-name.png");

    ASSERT_TRUE(replace_file_atomically(folder_ / "screenshot.png", "new").ok());
    EXPECT_EQ(read_bytes(folder_ / "screenshot.png"), "new");
    EXPECT_EQ(read_bytes(folder_ / "other-name.png"), "new");
    EXPECT_EQ(fs::hard_link_count(folder_ / "screenshot.png"), 2u);
    EXPECT_EQ(entries(folder_), (std::set<std::string>{"other-name.png", "screenshot.png"}));
}

}  // namespace
