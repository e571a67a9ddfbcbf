#include "shell/gtk/instance_handover.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vistrel::shell::gtk {
namespace {

TEST(Handover, RoundTripsArgumentsAndFolder) {
    const std::vector<std::string> args = {"/usr/bin/vistrel", "--x", "duas palavras", ""};
    auto decoded = decode_handover(encode_handover(args, "/home/ana/Área de Trabalho"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->first, args);
    EXPECT_EQ(decoded->second, "/home/ana/Área de Trabalho");
}

TEST(Handover, AnythingElseIsNotAHandover) {
    for (const char* text : {"", "ok", "[]", R"({"args":["a"]})", R"({"args":"a","cwd":"/"})",
                             R"({"args":[1],"cwd":"/"})", R"({"args":[],"cwd":7})", R"({"args":[],"cwd":"/")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decode_handover(text));
    }
}

TEST(InstanceSocket, PrivateRuntimeFolderElseAbstractName) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    const auto folder = std::filesystem::temp_directory_path();
    const std::string file = fmt::format("com.vistrel.desktop-{}.sock", getuid());

    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    EXPECT_EQ(instance_socket_name("com.vistrel.desktop"), (folder / file).string());
    setenv("XDG_RUNTIME_DIR", "/no/such/folder", 1);
    EXPECT_EQ(instance_socket_name("com.vistrel.desktop"), std::string(1, '\0') + file);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(instance_socket_name("com.vistrel.desktop"), std::string(1, '\0') + file);

    if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace vistrel::shell::gtk
