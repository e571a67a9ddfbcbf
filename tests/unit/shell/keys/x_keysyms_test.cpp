// Every key's X name must be a keysym the X library knows, or the hotkey backend
// could never grab it.
#include <gtest/gtest.h>

#include "shell/keys/key_names.hpp"

#include <X11/Xlib.h>  // last: its macros (None, Bool) clash with the headers above

namespace vistrel::shell {
namespace {

TEST(KeyNames, EveryXKeysymNameIsKnownToXlib) {
    for (const auto& key : key_names())
        EXPECT_NE(XStringToKeysym(key.x_keysym.c_str()), static_cast<KeySym>(NoSymbol)) << key.name;
}

TEST(KeyNames, PrintScreenIsTheXPrintKey) {
    EXPECT_EQ(XStringToKeysym(find_key("PrintScreen")->x_keysym.c_str()), XStringToKeysym("Print"));
    EXPECT_EQ(find_key("Print"), nullptr);
}

}  // namespace
}  // namespace vistrel::shell
