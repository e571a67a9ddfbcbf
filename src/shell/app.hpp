#pragma once
// The application: built once from its facilities (plugins), its shared state and its
// context, then run on the main thread. Everything afterwards reaches it through a handle.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "shell/platform.hpp"
#include "shell/run_on_main_thread.hpp"
#include "shell/runtime.hpp"

namespace vistrel::shell {

struct CommandCall;

// What the shell needs of the application manifest.
struct AppContext {
    std::string name;        // "Vistrel"
    std::string version;     // "1.2.0"
    std::string identifier;  // "com.vistrel.desktop"
    std::function<PageResponse(const std::string& path)> serve_page;
    std::function<bool(const std::string& operation, const std::string& window_label)> admits;
    RgbaPixels default_window_icon;
};

class AppCore;

// A cheap, thread-safe, copyable reference to the running application.
class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

    const AppContext& context() const;
    Runtime& runtime() const;
    EventLoop& loop() const;
    WindowSystem& windows() const;
    Screens& screens() const;
    // Facilities registered as plugins (the tray comes with the backend). Each exists: where
    // the desktop lacks one or its plugin was not registered, a stand-in answers instead.
    Tray& tray() const;
    Hotkeys& hotkeys() const;
    Notifications& notifications() const;
    Clipboard& clipboard() const;
    Dialogs& dialogs() const;
    Opener& opener() const;
    Autostart& autostart() const;

    // Shared state registered with manage_state, found by its type.
    template <typename T>
    T& get_managed_state() const {
        return *static_cast<T*>(find_state(typeid(T)));
    }

    AppCore& core() const { return *core_; }

private:
    void* find_state(std::type_index type) const;
    std::shared_ptr<AppCore> core_;
};

inline AppHandle clone_app_handle(const AppHandle& app) { return app; }

// A facility set up while the application is built, in order of registration. Its setup
// adopts what it needs from the facilities the backend offers into the application's own.
struct PluginSetup {
    const AppHandle& app;
    Platform& offered;
    Platform& active;
    // Set when another instance runs and took this launch over: building stops there.
    bool handed_over = false;
};

struct Plugin {
    std::string name;
    std::function<Result<void>(PluginSetup& setup)> setup;
};

using CommandDispatcher = std::function<bool(CommandCall& call)>;
using SetupHook = std::function<Result<void>(AppHandle app)>;
using RunEventHandler = std::function<void(const AppHandle& app, RunEvent& event)>;

// Another instance of the program runs and took this launch's arguments over: the process has
// nothing left to do and ends with code 0.
struct HandedOver {};

class AppBuilder {
public:
    explicit AppBuilder(PlatformFactory platform);

    AppBuilder& add_plugin(Plugin plugin);
    template <typename T>
    AppBuilder& manage_state(std::shared_ptr<T> state) {
        states_.emplace_back(typeid(T), std::move(state));
        return *this;
    }
    AppBuilder& set_command_dispatcher(CommandDispatcher dispatcher);
    AppBuilder& set_setup_hook(SetupHook hook);

private:
    friend Result<std::variant<AppHandle, HandedOver>> build_app(AppBuilder builder, AppContext context);
    PlatformFactory platform_;
    std::vector<Plugin> plugins_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states_;
    CommandDispatcher dispatcher_;
    SetupHook setup_;
};

// Opens the platform, sets the plugins up in order and wires pages to the dispatcher; or stops
// once a plugin hands the launch over to the running instance.
Result<std::variant<AppHandle, HandedOver>> build_app(AppBuilder builder, AppContext context);

// Runs the event loop on this thread until an exit request is let through; returns its code.
// An error from the setup hook is fatal: "Failed to setup app: error encountered during
// setup hook: " and the reason on standard error; the loop then ends at once with code 1.
int run_app(const AppHandle& app, RunEventHandler on_event);

// Asks the event loop to end with `code`.
void exit_app(const AppHandle& app, int code);

// Starts a task on the runtime and forgets it.
void spawn_async_task(const AppHandle& app, Task<void> task);

template <typename F>
Task<std::invoke_result_t<F>> run_blocking_task(const AppHandle& app, F work) {
    return run_blocking_on(app.runtime(), std::move(work));
}

// Runs `work` on the main thread and waits for its result (see run_on_main_thread.hpp).
template <typename F>
detail::MainThreadResult<F> run_on_main_thread(const AppHandle& app, F work) {
    return run_on_main_thread(app.loop(), std::move(work));
}

}  // namespace vistrel::shell
