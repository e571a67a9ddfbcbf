#include "tray/config_window.hpp"

#include <string>

#include <fmt/format.h>

#include "commands/page_losses.hpp"
#include "log/log.hpp"
#include "shell/log_failure.hpp"

namespace vistrel::tray {
namespace {

shell::WindowBuilder config_window_builder() {
    return shell::new_window_builder(std::string(kConfigWindowLabel), "windows/config.html")
        .window_option_inner_size(380, 380)
        .window_option_resizable(false)
        .window_option_minimizable(false)
        .window_option_maximizable(false)
        .window_option_title("Configurações - Vistrel");
}

}  // namespace

void open_config_window(const shell::AppHandle& app) {
    // Lookup and creation happen in one turn of the main thread, so two menu handlers that
    // receive the same click cannot both decide to create the window.
    const auto opened = shell::run_on_main_thread(app, [&app] {
        const std::string label(kConfigWindowLabel);
        auto& windows = app.windows();
        if (windows.window_exists(label)) {
            shell::log_if_failed(windows.show_window(label), log::kTray, "tray: falha ao mostrar as configurações");
            shell::log_if_failed(windows.focus_window(label), log::kTray, "tray: falha ao focar as configurações");
            return;
        }
        shell::log_if_failed(windows.build_webview_window(config_window_builder().options()), log::kTray,
                       "tray: falha ao abrir as configurações");
    });
    shell::log_if_failed(opened, log::kTray, "tray: falha ao abrir as configurações");
}

shell::Task<void> recover_lost_config_window(shell::AppHandle app, shell::PageLoss loss) {
    const bool reopen = loss.cause == shell::PageLoss::Cause::ProcessEnded && loss.page_had_loaded;
    commands::close_lost_window(app, loss.label);
    if (reopen) open_config_window(app);
    // Written once done, so the record tells what the user now sees.
    log::error(log::kTray, fmt::format("config: página perdida ({}); janela {}", commands::describe_page_loss(loss),
                                       reopen ? "reaberta" : "fechada"));
    co_return;
}

}  // namespace vistrel::tray
