/*
 * Checks that ProcessEnvironment::set writes a variable only when it is unset and keeps any value
 * the user already has, even an empty one. added() must list, in call order and once each, the
 * names that set actually wrote.
 */
#include "shell/gtk/process_environment.hpp"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace vistrel::shell::gtk {
namespace {

std::string value_of(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

TEST(ProcessEnvironment, SetsWhatIsMissingAndLeavesTheUsersValues) {
    unsetenv("VISTREL_TEST_MISSING");
    unsetenv("VISTREL_TEST_MISSING_TOO");
    setenv("VISTREL_TEST_USERS", "user", 1);
    setenv("VISTREL_TEST_EMPTY", "", 1);

    ProcessEnvironment environment;
    environment.set("VISTREL_TEST_MISSING", "1");
    environment.set("VISTREL_TEST_USERS", "ours");
    environment.set("VISTREL_TEST_EMPTY", "ours");
    environment.set("VISTREL_TEST_MISSING_TOO", "/dev/null");
    // By now the variable exists, so this call keeps "1" and doesn't add the name to added() a
    // second time.
    environment.set("VISTREL_TEST_MISSING", "again");

    EXPECT_EQ(value_of("VISTREL_TEST_MISSING"), "1");
    EXPECT_EQ(value_of("VISTREL_TEST_MISSING_TOO"), "/dev/null");
    EXPECT_EQ(value_of("VISTREL_TEST_USERS"), "user");
    EXPECT_EQ(value_of("VISTREL_TEST_EMPTY"), "");
    EXPECT_EQ(environment.added(), (std::vector<std::string>{"VISTREL_TEST_MISSING", "VISTREL_TEST_MISSING_TOO"}));
}

}  // namespace
}  // namespace vistrel::shell::gtk
