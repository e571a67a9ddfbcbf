#include "config/config_file.hpp"

#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "common/user_dirs.hpp"
#include "common/file_io.hpp"
#include "config/user_folders.hpp"
#include "log/log.hpp"
#include "manifest/identity.hpp"

namespace fs = std::filesystem;

namespace vistrel::config {

namespace {

constexpr std::string_view kFileName = "config.json";
constexpr std::string_view kLegacyFolder = "Vistrel";

// Creates the folder and writes the file; one writer at a time within the process.
Result<void> write_settings_file(const fs::path& path, std::string_view bytes) {
    static std::mutex writer;
    std::lock_guard lock(writer);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return fail(error.message());
    return replace_file_atomically(path, bytes);
}

// The path quoted, with backslashes and quotes escaped, as log records show paths.
std::string quoted_path(const fs::path& path) {
    std::string out = "\"";
    for (const char c : path.string()) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

fs::path config_file_path() {
    fs::path base = user_config_dir();
    if (base.empty()) base = temp_folder();
    return base / manifest::kIdentifier / kFileName;
}

Config load_config() {
    auto text = read_whole_file(config_file_path());
    if (!text) return default_config();
    auto config = read_config(*text);
    return config ? std::move(*config) : default_config();
}

Result<void> save_config_file(const Config& config) {
    return write_settings_file(config_file_path(), write_json_pretty(config));
}

void migrate_legacy_config() {
    const fs::path path = config_file_path();
    std::error_code error;
    if (fs::exists(path, error)) return;
    const fs::path home = user_config_dir();
    if (home.empty()) return;
    const fs::path legacy = home / kLegacyFolder / kFileName;
    // Copied byte for byte, unexamined: load_config judges the content later.
    auto bytes = read_whole_file(legacy);
    if (!bytes || !write_settings_file(path, *bytes)) return;
    log::info(log::kConfig, fmt::format("Config migrado do Electron para {}", quoted_path(path)));
}

}  // namespace vistrel::config
