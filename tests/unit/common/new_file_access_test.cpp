/*
 * Tests the file mode `replace_file_atomically` gives a file it creates, for each NewFileAccess
 * kind, under various umasks. owner_only gives 0600 whatever the umask. user_default gives 0666
 * minus the umask. A file that already exists keeps its mode, whatever kind the replacement asks
 * for.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/file_io.hpp"
#include "unit/config/settings_folder.hpp"

namespace {

namespace fs = std::filesystem;
using vistrel::NewFileAccess;
using vistrel::replace_file_atomically;
using vistrel::testing::fresh_folder;

// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
public:
    // umask returns the previous mask, which the destructor restores.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

mode_t mode_of(const fs::path& path) {
    // The EXPECT records a failed stat but still returns, with the zeroed mode.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Keeps the permission, setuid, setgid and sticky bits, and drops the file type bits.
    return info.st_mode & 07777;
}

struct AccessCase {
    NewFileAccess access;
    mode_t umask;
    mode_t expected;
};

class NewFileAccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(NewFileAccessTest, ANewFileGetsTheModeOfItsKind) {
    const fs::path folder = fresh_folder("new-file-access");
    // Set before the file is created, and restored when the test ends.
    const ScopedUmask mask(GetParam().umask);
    ASSERT_TRUE(replace_file_atomically(folder / "file", "bytes", GetParam().access).ok());
    EXPECT_EQ(mode_of(folder / "file"), GetParam().expected);
    // Runs only when the write assertion passed. An early return leaves the folder in place.
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewFileAccessTest,
                         ::testing::Values(AccessCase{NewFileAccess::owner_only, 022, 0600},
                                           AccessCase{NewFileAccess::user_default, 022, 0644},
                                           AccessCase{NewFileAccess::user_default, 027, 0640},
                                           AccessCase{NewFileAccess::user_default, 077, 0600}));

TEST(NewFileAccess, AnExistingFileKeepsItsModeWhateverTheKind) {
    const fs::path folder = fresh_folder("new-file-access");
    // Created with the default access kind. Only the mode set below matters.
    ASSERT_TRUE(replace_file_atomically(folder / "file", "old").ok());
    // No umask case above produces 0604, so the result proves the old mode was kept, not
    // recomputed.
    fs::permissions(folder / "file", fs::perms(0604));
    ASSERT_TRUE(replace_file_atomically(folder / "file", "new", NewFileAccess::user_default).ok());
    EXPECT_EQ(mode_of(folder / "file"), 0604);
    fs::remove_all(folder);
}

}  // namespace
