#pragma once
// A fresh configuration home for one test: XDG_CONFIG_HOME points at it while the object lives,
// so the settings file, the earlier edition's file and deployment.json all live in it.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "unit/config/settings_folder.hpp"

namespace vistrel::testing {

class ConfigHome {
public:
    ConfigHome() : folder_(fresh_folder("config-home")), env_("XDG_CONFIG_HOME", folder_.string()) {}
    ~ConfigHome() { fs::remove_all(folder_); }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    const fs::path& path() const { return folder_; }
    fs::path app_folder() const { return folder_ / "com.vistrel.desktop"; }
    fs::path settings_file() const { return app_folder() / "config.json"; }
    fs::path legacy_settings_file() const { return folder_ / "Vistrel" / "config.json"; }

    // The sharing service the program talks to.
    void point_deployment_at(const std::string& base_url) const {
        const nlohmann::json deployment{{"base_url", base_url}, {"upload_api_key", "test-key"}};
        write_bytes(app_folder() / "deployment.json", deployment.dump());
    }

private:
    fs::path folder_;
    ScopedEnv env_;
};

}  // namespace vistrel::testing
