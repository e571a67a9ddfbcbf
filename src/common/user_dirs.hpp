#pragma once
// The per-user folders of the desktop (XDG base directories), empty when unknown.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace vistrel {

// $HOME when it is set and not empty, else the home folder of the user's account entry;
// empty when neither is known.
inline std::filesystem::path user_home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || *found->pw_dir == '\0')
        return {};
    return found->pw_dir;
}

namespace detail {
inline std::filesystem::path xdg_dir(const char* variable, const char* home_relative) {
    if (const char* set = std::getenv(variable); set && *set && std::filesystem::path(set).is_absolute())
        return set;
    if (auto home = user_home_dir(); !home.empty()) return home / home_relative;
    return {};
}
}  // namespace detail

// Roaming configuration: $XDG_CONFIG_HOME, else ~/.config.
inline std::filesystem::path user_config_dir() { return detail::xdg_dir("XDG_CONFIG_HOME", ".config"); }

// Local data: $XDG_DATA_HOME, else ~/.local/share.
inline std::filesystem::path user_data_dir() { return detail::xdg_dir("XDG_DATA_HOME", ".local/share"); }

}  // namespace vistrel
