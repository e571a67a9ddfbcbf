#pragma once
// The settings file: where it lives, how it is read, written and taken over from the earlier edition.
// Nothing is kept in memory; every use reads the file anew.
#include <filesystem>

#include "common/result.hpp"
#include "config/config.hpp"

namespace vistrel::config {

// <config home>/com.vistrel.desktop/config.json, or the same under the temporary folder when the
// config home cannot be resolved. Computed anew on every call.
std::filesystem::path config_file_path();

// The stored settings. Never fails: a missing, unreadable or invalid file gives default_config().
Config load_config();

// Writes the settings file (creating its folder) in the layout of write_json_pretty. The file is
// replaced atomically and writers within the process take turns, so the file is always whole.
// A failure gives the system's text.
Result<void> save_config_file(const Config& config);

// Once, at start-up: copies the earlier edition's file (<config home>/Vistrel/config.json) into place
// when no settings file exists yet, and logs that it did. Every failure is silent.
void migrate_legacy_config();

}  // namespace vistrel::config
