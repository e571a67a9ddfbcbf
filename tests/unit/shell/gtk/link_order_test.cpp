/*
 * Checks load_first, which puts a library into LD_PRELOAD only when the user has set no LD_PRELOAD
 * and the library file exists. It also checks loaded_first, which must be true only in the case
 * where that preload happened. Each case sets or clears LD_PRELOAD, passes either a real temporary
 * file or a missing path, and then compares the variable and loaded_first.
 */
#include "shell/gtk/link_order.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace vistrel::shell::gtk {
namespace {

struct Case {
    const char* name;
    const char* users_preload;  // nullptr: unset
    bool library_exists;
    const char* expected;  // nullptr: unset; "library": the library's path
};

TEST(LinkOrder, PreloadsAReadableLibraryOnlyWhenTheUserPreloadsNothing) {
    const std::string library = testing::TempDir() + "link_order_library.so";
    const std::string missing = testing::TempDir() + "link_order_missing.so";
    // A one-byte file is enough for the path to exist and be readable; none of these cases checks
    // its content.
    std::ofstream(library) << "x";
    const Case cases[] = {
        {"nothing preloaded, library there", nullptr, true, "library"},
        {"the user's preload stays", "/opt/theirs.so", true, "/opt/theirs.so"},
        {"an empty preload of the user's stays", "", true, ""},
        {"library missing", nullptr, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.users_preload) setenv("LD_PRELOAD", c.users_preload, 1); else unsetenv("LD_PRELOAD");
        const std::string& path = c.library_exists ? library : missing;

        load_first(path);

        const char* preload = std::getenv("LD_PRELOAD");
        if (!c.expected) {
            EXPECT_EQ(preload, nullptr);
        } else {
            ASSERT_NE(preload, nullptr);
            // The "library" marker stands for whichever path this case passed.
            EXPECT_EQ(std::string(preload), std::string(c.expected) == "library" ? path : c.expected);
        }
        EXPECT_EQ(loaded_first(path), c.expected && std::string(c.expected) == "library");
    }
    // Clearing the variable keeps it from leaking into later tests in the same process.
    unsetenv("LD_PRELOAD");
    std::remove(library.c_str());
}

TEST(LinkOrder, NoLibraryFoundPreloadsNothing) {
    unsetenv("LD_PRELOAD");
    // An empty path, as when no library was found, must leave LD_PRELOAD unset.
    load_first("");
    EXPECT_EQ(std::getenv("LD_PRELOAD"), nullptr);
    EXPECT_FALSE(loaded_first(""));
}

}  // namespace
}  // namespace vistrel::shell::gtk
