/*
 * Implements the settings commands over the config file, autostart, the version constant and the
 * deployment record. get_config loads and serialises the stored settings, and save_config switches
 * autostart and then writes the file. get_version wraps the version text, and open_site opens the
 * deployment's base URL.
 */
#include "commands/settings/settings_commands.hpp"

#include <string>
#include <utility>

#include "config/config_file.hpp"
#include "json/record.hpp"
#include "manifest/identity.hpp"
#include "uploader/deployment.hpp"

namespace vistrel::commands {

using shell::Json;

shell::Json get_config(const shell::AppHandle&) {
    return Json(json::record_to_json(config::load_config(), config::kConfigFields));
}

shell::Task<Result<Json>> save_config(shell::AppHandle app, config::Config data) {
    auto& autostart = app.autostart();
    // The file's value is applied again at the next start, so a failed switch is not reported.
    static_cast<void>(data.startWithWindows ? autostart.enable_autostart() : autostart.disable_autostart());
    // The file write is the only failure save_config reports; autostart has already been switched
    // by then.
    if (auto written = config::save_config_file(data); !written) co_return fail(written.error());
    co_return Json{{"success", true}};
}

shell::Json get_version() { return Json(std::string(manifest::kVersion)); }

shell::Task<Result<Json>> open_site(shell::AppHandle app) {
    auto deployment = uploader::load_deployment();
    // Without a deployment record there is no address: its error is answered and nothing is
    // opened.
    if (!deployment) co_return fail(deployment.error());
    if (auto opened = app.opener().open_url(deployment->base_url); !opened) co_return fail(opened.error());
    co_return Json(nullptr);
}

}  // namespace vistrel::commands
