/*
 * Runs the start-up steps one after another, logging a line after each. Only tray creation can end
 * setup early; the other steps log their own failures and go on. The update check is spawned as a
 * task that sleeps first, so setup returns without waiting for it.
 */
#include "main/startup/setup.hpp"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "commands/overlays.hpp"
#include "config/config_file.hpp"
#include "shell/log_failure.hpp"
#include "shell/notify_user.hpp"
#include "main/startup/hotkeys.hpp"
#include "main/startup/page_loss_recovery.hpp"
#include "manifest/identity.hpp"
#include "tray/create_tray.hpp"
#include "tray/update_menu.hpp"
#include "updater/check_for_update.hpp"

namespace vistrel::app {
namespace {

void log_step(std::string_view message) { log::info(log::kShell, message); }

void apply_start_at_login(const shell::AppHandle& app) {
    auto& autostart = app.autostart();
    // Both directions are asked for on every start; the entry may already be as wanted.
    const auto applied = config::load_config().startWithWindows ? autostart.enable_autostart()
                                                                : autostart.disable_autostart();
    shell::log_if_failed(applied, log::kShell, "setup: falha ao aplicar autostart");
}

bool settings_file_exists() {
    std::error_code unreadable;  // metadata that cannot be read counts as absent
    return std::filesystem::exists(config::config_file_path(), unreadable);
}

// A file that cannot be written leaves the next start a first run again.
void welcome_first_run(const shell::AppHandle& app) {
    // First run means no settings file at this point; writing the defaults is what ends first-run
    // status.
    if (settings_file_exists()) return;
    shell::log_if_failed(config::save_config_file(config::default_config()), log::kShell,
                   "setup: falha ao gravar config padrão");
    shell::notify_user(app, log::kShell, "Vistrel iniciado",
                "Vistrel está rodando na bandeja do sistema.\n"
                "Se o ícone não aparecer, clique em ^ na barra de tarefas para fixá-lo.\n"
                "Use PrtSc ou Ctrl+Shift+S para capturar.");
}

}  // namespace

Result<void> setup(shell::AppHandle app) {
    log_step(fmt::format("setup: iniciando Vistrel v{}", manifest::kVersion));

    config::migrate_legacy_config();
    log_step("setup: config migrado");

    if (auto built = tray::create_tray(app); !built) return built;
    log_step("setup: tray criado");

    // The loss handler goes in before preload creates the overlay windows, so losses during
    // pre-creation are already routed.
    recover_lost_pages(app);
    commands::preload(app);
    log_step("setup: overlays pré-carregados");

    // Hotkeys come after the tray is built, since register_hotkeys sets the tray's tooltip only
    // when it finds the tray.
    register_hotkeys(app);
    log_step("setup: atalhos registrados");

    apply_start_at_login(app);
    log_step("setup: autostart aplicado");

    welcome_first_run(app);

    // The task gets its own cloned handle and waits kStartupUpdateCheckDelay, 5000 ms, before
    // checking.
    shell::spawn_async_task(app, startup_update_check_task(shell::clone_app_handle(app), kStartupUpdateCheckDelay));
    log_step("setup: concluído");
    return {};
}

shell::Task<void> startup_update_check_task(shell::AppHandle app, std::chrono::milliseconds delay) {
    co_await shell::async_sleep(delay);
    // The handle is moved into the check, which receives tray::install_update_menu as its last
    // argument.
    co_await updater::check_for_update(std::move(app), false, tray::install_update_menu);
}

}  // namespace vistrel::app
