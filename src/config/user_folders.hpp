#pragma once
// Per-user folders as the XDG base directories define them.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vistrel::config {

// The application identifier: the name of the program's folder under each per-user folder.
inline constexpr std::string_view kAppIdentifier = "com.vistrel.desktop";

// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config";
// nothing when neither can be resolved.
std::optional<std::filesystem::path> config_home();

// $HOME when it is set and not empty, else the home folder of the user's account entry.
std::optional<std::filesystem::path> home_folder();

// The system's temporary folder ($TMPDIR, else /tmp).
std::filesystem::path temp_folder();

}  // namespace vistrel::config
