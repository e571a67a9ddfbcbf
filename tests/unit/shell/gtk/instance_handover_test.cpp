/*
 * Tests the handover message a second launch sends to the running instance, and the choice of the
 * instance's socket path. decode_handover must give back exactly what encode_handover was given.
 * It must also reject malformed JSON, wrong top-level types, a missing cwd, and args or cwd of the
 * wrong type. The socket test builds a private folder, a group-readable folder and a
 * world-writable folder under a per-process root. It points TMPDIR and XDG_RUNTIME_DIR at them
 * through ScopedVariable, then checks which folder instance_socket_name picks and when it refuses.
 */
#include "shell/gtk/instance_handover.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vistrel::shell::gtk {
namespace {

TEST(Handover, RoundTripsArgumentsAndFolder) {
    // The list holds an argument with a space and an empty one, so the round trip only passes if
    // the encoding keeps word boundaries and empty strings.
    const std::vector<std::string> args = {"/usr/bin/vistrel", "--x", "duas palavras", ""};
    // The folder has non-ASCII letters and spaces, so the round trip also covers UTF-8 text.
    auto decoded = decode_handover(encode_handover(args, "/home/ana/Área de Trabalho"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->first, args);
    EXPECT_EQ(decoded->second, "/home/ana/Área de Trabalho");
}

TEST(Handover, AnythingElseIsNotAHandover) {
    // Each text fails for its own reason: it is empty or not JSON, it is an array, it has no cwd,
    // args is not an array, an element is not a string, cwd is not a string, or the object is cut
    // off before its closing brace.
    for (const char* text : {"", "ok", "[]", R"({"args":["a"]})", R"({"args":"a","cwd":"/"})",
                             R"({"args":[1],"cwd":"/"})", R"({"args":[],"cwd":7})", R"({"args":[],"cwd":"/")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decode_handover(text));
    }
}

// Sets an environment variable for the life of the object, or unsets it for nullptr.
class ScopedVariable {
public:
    // The old value is read before it is overwritten so the destructor can put it back; the
    // optional tells an unset variable from an empty one.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that was unset before is unset again rather than left holding an empty value.
    ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }
    // Copies are deleted because each copy would restore the variable again when destroyed.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name's storage must outlive the object.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(InstanceSocket, APrivateRuntimeFolderElseAFolderOfItsOwnMadePrivate) {
    namespace fs = std::filesystem;
    // The root is named after the process id so parallel runs don't collide, and it is removed
    // first to clear leftovers from an earlier run.
    const auto root = fs::temp_directory_path() / fmt::format("vistrel-instance-socket-{}", getpid());
    fs::remove_all(root);
    const auto make = [&root](const char* name, fs::perms mode) {
        fs::create_directories(root / name);
        fs::permissions(root / name, mode);
        return (root / name).string();
    };
    const auto owner_only = fs::perms::owner_all;
    const std::string own = make("runtime", owner_only);
    // Group read and exec make this runtime folder not private, so it must be passed over for the
    // fallback.
    const std::string shared = make("shared", owner_only | fs::perms::group_read | fs::perms::group_exec);
    const std::string temporary = make("tmp", fs::perms::all);
    const std::string file = fmt::format("com.vistrel.desktop-{}.sock", getuid());
    // The expected fallback is a folder under TMPDIR named after the application id and the user
    // id.
    const std::string fallback = fmt::format("{}/com.vistrel.desktop-{}", temporary, getuid());
    const ScopedVariable tmpdir("TMPDIR", temporary.c_str());

    const struct {
        const char* name;
        const char* runtime;
        std::string folder;
    } cases[] = {
        {"private runtime folder", own.c_str(), own},
        {"runtime folder others can read", shared.c_str(), fallback},
        {"runtime folder missing", "/no/such/folder", fallback},
        {"no runtime folder", nullptr, fallback},
    };
    // The first fallback case creates the fallback folder, and the later cases find it already
    // there and reuse it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        auto name = instance_socket_name("com.vistrel.desktop");
        ASSERT_TRUE(name.ok()) << name.error();
        EXPECT_EQ(*name, c.folder + "/" + file);
    }
    // The fallback is created owner-only even though its parent folder is open to everyone.
    EXPECT_EQ(fs::status(fallback).permissions(), owner_only);

    // A name made first by someone else is not taken over: a folder others reach, a link.
    const ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    // Once others can enter the existing fallback folder, it is refused rather than reused.
    fs::permissions(fallback, owner_only | fs::perms::others_exec);
    EXPECT_FALSE(instance_socket_name("com.vistrel.desktop").ok());
    fs::remove(fallback);
    // A link to a private folder is still refused, and the error names the link's path.
    fs::create_directory_symlink(own, fallback);
    auto linked = instance_socket_name("com.vistrel.desktop");
    ASSERT_FALSE(linked.ok());
    EXPECT_NE(linked.error().find(fallback), std::string::npos) << linked.error();
    fs::remove_all(root);
}

}  // namespace
}  // namespace vistrel::shell::gtk
