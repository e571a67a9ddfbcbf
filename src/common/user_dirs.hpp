#pragma once
// The per-user folders of the desktop (XDG base directories), empty when unknown.
#include <cstdlib>
#include <filesystem>

namespace vistrel {

namespace detail {
inline std::filesystem::path xdg_dir(const char* variable, const char* home_relative) {
    if (const char* set = std::getenv(variable); set && *set && std::filesystem::path(set).is_absolute())
        return set;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / home_relative;
    return {};
}
}  // namespace detail

// Roaming configuration: $XDG_CONFIG_HOME, else ~/.config.
inline std::filesystem::path user_config_dir() { return detail::xdg_dir("XDG_CONFIG_HOME", ".config"); }

// Local data: $XDG_DATA_HOME, else ~/.local/share.
inline std::filesystem::path user_data_dir() { return detail::xdg_dir("XDG_DATA_HOME", ".local/share"); }

}  // namespace vistrel
