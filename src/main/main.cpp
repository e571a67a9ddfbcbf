// Vistrel: the tray-resident screenshot tool. Registers the desktop facilities in a fixed
// order, builds the application from its manifest and hands the main thread to the event loop.
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "commands/app_state.hpp"
#include "main/command_bodies.hpp"
#include "main/lifecycle.hpp"
#include "main/startup/setup.hpp"
#include "manifest/app_context.hpp"
#include "pages/embedded_page_table.hpp"
#include "registry/dispatch_ipc_command.hpp"
#include "shell/gtk/gtk_platform.hpp"
#include "shell/plugins.hpp"
#include "shell/thread.hpp"
#include "uploader/site_host.hpp"

using namespace vistrel;

namespace {

// Stack size of the thread that builds the manifest; the failure message below says 8MiB, so both
// change together.
constexpr std::size_t kManifestStack = 8 * 1024 * 1024;

shell::AppContext build_manifest_on_its_thread() {
    // Written only by the thread and read only after join_thread, so the join orders the write
    // before every read; it stays empty if the lambda never assigned it, reported as "sem
    // resultado".
    std::optional<Result<shell::AppContext>> built;
    auto thread = shell::spawn_thread_with_stack(kManifestStack, [&built] {
        built = manifest::build_app_context(pages::embedded_page_table(), uploader::deployment_site_name);
    });
    // Exit code 101 is used both when the thread cannot start and when the manifest cannot be
    // built.
    if (!thread) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", thread.error().c_str());
        std::exit(101);
    }
    shell::join_thread(std::move(thread.value()));
    if (!built || !built->ok()) {
        std::fprintf(stderr, "falha ao criar o contexto gerado da aplicação: %s\n",
                     built ? built->error().c_str() : "sem resultado");
        std::exit(101);
    }
    return std::move(built->value());
}

}  // namespace

int main() {
    // Started through the launcher, this process would otherwise be listed as "vistrel-residen".
    prctl(PR_SET_NAME, "vistrel");
    shell::AppBuilder builder(shell::gtk::make_gtk_platform);
    // The single-instance plugin is where a second launch reaches on_second_instance.
    builder.add_plugin(shell::init_logging_plugin(shell::LoggingSettings{}))
        .add_plugin(shell::init_single_instance_plugin(app::on_second_instance))
        .add_plugin(shell::init_global_shortcut_plugin())
        .add_plugin(shell::init_autostart_plugin())
        .add_plugin(shell::init_notification_plugin())
        .add_plugin(shell::init_clipboard_plugin())
        .add_plugin(shell::init_dialog_plugin())
        .add_plugin(shell::init_opener_plugin());
    // One AppState, shared by every command body through the app's managed state.
    builder.manage_state(std::make_shared<commands::AppState>());
    builder.set_command_dispatcher(
        [](shell::CommandCall& call) { return registry::dispatch_ipc_command(app::command_table(), call); });
    builder.set_setup_hook(app::setup);

    // The manifest is built only after the builder is fully configured, and build_app consumes
    // both together.
    auto context = build_manifest_on_its_thread();
    auto built = shell::build_app(std::move(builder), std::move(context));
    if (!built) {
        std::fprintf(stderr, "erro fatal ao iniciar Vistrel: %s\n", built.error().c_str());
        return 1;
    }
    const auto* app = std::get_if<shell::AppHandle>(&built.value());
    if (!app) return 0;  // the running instance took this launch over
    // The event loop takes over the main thread here; veto_exit_request sees every run event, and
    // run_app's result becomes the exit code.
    return shell::run_app(*app, app::veto_exit_request);
}
