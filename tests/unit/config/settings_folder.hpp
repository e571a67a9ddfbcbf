#pragma once
// Gives each test its own configuration home, so the settings file lives in a fresh folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "config/config.hpp"

namespace vistrel::config {

inline void PrintTo(const Config& config, std::ostream* out) { *out << to_json_text(config); }

}  // namespace vistrel::config

namespace vistrel::testing {

namespace fs = std::filesystem;

// Sets (or unsets, given nothing) an environment variable and puts the old value back on scope exit.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

inline fs::path fresh_folder(std::string_view purpose) {
    static std::atomic<int> counter = 0;
    const fs::path folder = fs::temp_directory_path() / ("vistrel-" + std::string(purpose) + "-" +
                                                         std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void write_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class SettingsFolderTest : public ::testing::Test {
protected:
    SettingsFolderTest() : home_(fresh_folder("config-home")), xdg_("XDG_CONFIG_HOME", home_.string()) {}
    ~SettingsFolderTest() override { fs::remove_all(home_); }

    const fs::path& home() const { return home_; }
    fs::path settings_path() const { return home_ / "com.vistrel.desktop" / "config.json"; }

private:
    fs::path home_;
    ScopedEnv xdg_;
};

// A record with every member away from its default, so a fallback to the defaults is visible.
inline config::Config all_changed() {
    return config::Config{"Ctrl+Alt+P", false, false, "jpg", true, true};
}

}  // namespace vistrel::testing
