/*
 * Assembles the application core from the platform factory's offer, the plugins and the builder's
 * settings, then runs the event loop and routes page commands to the dispatcher. build_app moves
 * loop, windows, screens and tray into the core and lets each plugin adopt more. It fills the
 * remaining facility slots with do-nothing versions and attaches a page host whose command
 * callback holds the core only weakly. run_app drives the loop, calls the setup hook once the loop
 * is ready, and shuts the runtime down after the loop returns. Handles share ownership of the
 * core.
 */
#include "shell/app.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "shell/absent_facilities.hpp"
#include "shell/app_core.hpp"
#include "shell/command.hpp"

namespace vistrel::shell {

const AppContext& AppHandle::context() const { return core_->context; }
Runtime& AppHandle::runtime() const { return *core_->runtime; }
EventLoop& AppHandle::loop() const { return *core_->platform.loop; }
WindowSystem& AppHandle::windows() const { return *core_->platform.windows; }
Screens& AppHandle::screens() const { return *core_->platform.screens; }
Tray& AppHandle::tray() const { return *core_->platform.tray; }
Hotkeys& AppHandle::hotkeys() const { return *core_->platform.hotkeys; }
Notifications& AppHandle::notifications() const { return *core_->platform.notifications; }
Clipboard& AppHandle::clipboard() const { return *core_->platform.clipboard; }
Dialogs& AppHandle::dialogs() const { return *core_->platform.dialogs; }
Opener& AppHandle::opener() const { return *core_->platform.opener; }
Autostart& AppHandle::autostart() const { return *core_->platform.autostart; }

// Linear search in registration order: a type registered twice resolves to its first registration.
void* AppHandle::find_state(std::type_index type) const {
    for (auto& [key, state] : core_->states)
        if (key == type) return state.get();
    // Asking for state that was never registered is a programming error.
    std::fprintf(stderr, "estado não registrado: %s\n", type.name());
    std::abort();
}

AppBuilder::AppBuilder(PlatformFactory platform) : platform_(std::move(platform)) {}

AppBuilder& AppBuilder::add_plugin(Plugin plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::set_command_dispatcher(CommandDispatcher dispatcher) {
    dispatcher_ = std::move(dispatcher);
    return *this;
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

namespace {

void decline_unknown_command(CommandCall& call) {
    call.responder.respond(to_invoke_error(fmt::format("Command {} not found", call.name)));
}

// At least two workers, also when hardware_concurrency reports 0 (unknown) or 1.
unsigned worker_count() { return std::max(2u, std::thread::hardware_concurrency()); }

}  // namespace

Result<std::variant<AppHandle, HandedOver>> build_app(AppBuilder builder, AppContext context) {
    using Built = std::variant<AppHandle, HandedOver>;
    // A failed factory ends the build before anything is created, passing its error on unchanged.
    auto offered = builder.platform_();
    if (!offered) return fail(offered.error());

    auto core = std::make_shared<AppCore>();
    core->context = std::move(context);
    core->platform.loop = std::move(offered->loop);
    core->platform.windows = std::move(offered->windows);
    core->platform.screens = std::move(offered->screens);
    core->platform.tray = std::move(offered->tray);
    // The runtime exists before any plugin runs, so plugin setups can reach it through the handle.
    core->runtime = std::make_unique<Runtime>(worker_count());
    core->states = std::move(builder.states_);
    core->dispatcher = std::move(builder.dispatcher_);
    core->setup = std::move(builder.setup_);
    const AppHandle app(core);

    for (auto& plugin : builder.plugins_) {
        // Each plugin sees the backend's full offer and the active platform, and adopts a facility
        // by moving it from one to the other. A failure is prefixed with the plugin's name, as in
        // "clipboard: reason". It abandons the build, and later plugins never run.
        PluginSetup setup{app, *offered, core->platform};
        if (auto done = plugin.setup(setup); !done)
            return fail(fmt::format("{}: {}", plugin.name, done.error()));
        // A handed-over launch returns before the do-nothing fill and the page wiring; the core is
        // freed once `app` and `core` leave scope.
        if (setup.handed_over) return Built(HandedOver{});
    }
    stand_in_for_absent_facilities(core->platform);

    // The window system belongs to the core and keeps this callback, so a strong capture would
    // keep the core alive through its own member. A call arriving after the core is gone is
    // dropped unanswered.
    std::weak_ptr<AppCore> weak = core;
    core->platform.windows->attach(PageHost{
        core->context.serve_page,
        [weak](CommandCall call) {
            auto alive = weak.lock();
            if (!alive) return;
            call.app = AppHandle(alive);
            // With no dispatcher, or one that returns false, the page gets "Command <name> not
            // found".
            if (!alive->dispatcher || !alive->dispatcher(call)) decline_unknown_command(call);
        },
        core->context.admits,
        core->context.default_window_icon,
    });
    return Built(app);
}

int run_app(const AppHandle& app, RunEventHandler on_event) {
    // Both run on the main thread, within the loop's run below.
    bool setup_failed = false;
    // `setup_failed` is captured by reference in both callbacks; the loop's run returns before
    // this frame does.
    auto on_ready = [app, &setup_failed] {
        auto& hook = app.core().setup;
        if (!hook) return;
        if (auto done = hook(app); !done) {
            std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                         done.error().c_str());
            setup_failed = true;
            // The loop ends with code 1, and later run events are kept from the handler.
            app.loop().request_exit(1);
        }
    };
    // An application whose setup failed never started: its handler hears nothing, so it can
    // neither see it ready nor hold its end back.
    const int code = app.loop().run(on_ready, [app, on_event, &setup_failed](RunEvent& event) {
        if (on_event && !setup_failed) on_event(app, event);
    });
    // The runtime is shut down only after the loop has returned, whatever the exit code.
    app.runtime().shutdown();
    return code;
}

void exit_app(const AppHandle& app, int code) { app.loop().request_exit(code); }

void spawn_async_task(const AppHandle& app, Task<void> task) { app.runtime().spawn(std::move(task)); }

}  // namespace vistrel::shell
