/*
 * Finds and reads the deployment settings. A list of candidate paths is built in priority order:
 * the user's XDG config home (or ~/.config), the folder of the running executable, then the
 * compiled-in install path. The first path that exists is parsed as JSON, and a bad file there
 * fails the whole load instead of falling through to the next candidate.
 */
#include "uploader/deployment.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vistrel::uploader {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFileName = "deployment.json";

fs::path user_config_home() {
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute()) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config";
    // An empty path tells the caller to leave out that candidate.
    return {};
}

fs::path executable_folder() {
    std::error_code ignored;
    // When /proc/self/exe cannot be read, the error leaves an empty path, and its parent is empty
    // as well, so the candidate is dropped.
    return fs::read_symlink("/proc/self/exe", ignored).parent_path();
}

Error unreadable(const fs::path& path) {
    return fail(fmt::format("configuração de implantação ilegível: {}", path.string()));
}

}  // namespace

std::vector<fs::path> deployment_file_candidates() {
    std::vector<fs::path> candidates;
    if (auto config = user_config_home(); !config.empty())
        candidates.push_back(config / "com.vistrel.desktop" / kFileName);
    if (auto folder = executable_folder(); !folder.empty()) candidates.push_back(folder / kFileName);
    candidates.emplace_back(VISTREL_INSTALLED_DEPLOYMENT_FILE);
    return candidates;
}

Result<Deployment> load_deployment(const std::vector<fs::path>& candidates) {
    for (const auto& path : candidates) {
        std::error_code error;
        // A failed existence check counts as absent, and the search moves on to the next path.
        if (!fs::exists(path, error)) continue;
        std::ifstream in(path, std::ios::binary);
        // Parsing without exceptions marks malformed JSON as discarded instead of throwing.
        const auto json = nlohmann::json::parse(in, nullptr, false);
        if (!in.is_open() || json.is_discarded() || !json.is_object()) return unreadable(path);
        const auto base_url = json.find("base_url");
        const auto key = json.find("upload_api_key");
        // Both members must be JSON strings; any other members are ignored.
        if (base_url == json.end() || !base_url->is_string() || key == json.end() || !key->is_string())
            return unreadable(path);
        return Deployment{base_url->get<std::string>(), key->get<std::string>()};
    }
    // The message names the highest-priority path, or only the file name when there were no
    // candidates.
    return fail(fmt::format("configuração de implantação ausente: {}",
                            candidates.empty() ? std::string(kFileName) : candidates.front().string()));
}

Result<Deployment> load_deployment() { return load_deployment(deployment_file_candidates()); }

}  // namespace vistrel::uploader
