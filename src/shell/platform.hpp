#pragma once
// The desktop facilities the program needs, one small interface each. A backend
// (src/shell/gtk for Linux/X11, a recording one under tests/) implements all of them.
//
// Threading contract for every backend:
// - Operations may be called from any thread; a backend that needs its main thread
//   posts the work there and waits, except when already on it (then it runs inline).
// - Window lookups never wait for the main thread, so a worker may hold a lock of the
//   shared state while it looks windows up without blocking the main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/types.hpp"
#include "shell/window_builder.hpp"

namespace vistrel::shell {

struct CommandCall;
struct AppContext;

// Something the event loop reports to the run-event handler.
struct RunEvent {
    enum class Kind { Ready, ExitRequested, Exit, Other } kind = Kind::Other;
    std::optional<int> exit_code;  // ExitRequested: set when the program asked to exit
    bool exit_prevented = false;
    void prevent_exit() { exit_prevented = true; }
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Runs on the calling (main) thread until an exit request is let through; returns its code.
    // `on_ready` runs once when the loop is ready; `on_event` sees every run event.
    virtual int run(std::function<void()> on_ready, std::function<void(RunEvent&)> on_event) = 0;
    virtual bool on_main_thread() const = 0;
    // Raises an exit request carrying `code` (delivered to the run-event handler).
    virtual void request_exit(int code) = 0;

    // Hands `work` to the main thread, in order. Once the loop has stopped, work still queued
    // and work posted later is destroyed at once without running, so whoever waits for it
    // learns at once (run_on_main_thread turns that into an error).
    void post(std::function<void()> work);

    // Main thread: `end` runs when the loop stops, unless the hook was removed first. Work that
    // holds the main thread in a nested loop (a modal dialog) ends that loop with it.
    using StopHookId = std::uint64_t;
    StopHookId add_stop_hook(std::function<void()> end);
    void remove_stop_hook(StopHookId id);

protected:
    // The main thread has queued work to take with `next_work`.
    virtual void wake() = 0;
    // The next queued work; nothing when the queue is empty or the loop has stopped.
    std::function<void()> next_work();
    // Main thread: from now on no work runs; queued work is dropped and the stop hooks run.
    void stop();
    bool stopped() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool woken_ = false;
    bool stopped_ = false;
    StopHookId last_hook_ = 0;
    std::map<StopHookId, std::function<void()>> stop_hooks_;
};

// Page-facing side: how a backend reaches the program for commands and pages.
struct PageHost {
    std::function<PageResponse(const std::string& path)> serve_page;
    std::function<void(CommandCall call)> dispatch;  // every page command
    // Whether the page in the window `label` may call the shell operation `operation`.
    std::function<bool(const std::string& operation, const std::string& label)> admits;
    RgbaPixels default_icon;  // every window's icon unless it sets its own
};

// A window whose page stopped serving the program without the program asking: its web process
// ended, its page failed to load, or the window was closed or destroyed from outside. After the
// first two the window is still there, blank; after the last two it is gone.
struct PageLoss {
    enum class Cause { ProcessEnded, LoadFailed, ClosedFromOutside, DestroyedFromOutside } cause;
    std::string label;
    std::string detail;  // the backend's words, e.g. the load error; may be empty
    // Whether the page had finished loading: a page lost before that, with its process, is
    // likely to be lost the same way when it is made again.
    bool page_had_loaded = true;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual void attach(PageHost host) = 0;
    // Called on the main thread for every page loss; windows closed through close_window are
    // not reported. One handler; a later call replaces it.
    virtual void set_page_loss_handler(std::function<void(const PageLoss&)> handler) = 0;
    // Refused with an error text when the label is in use or the window cannot be made.
    virtual Result<void> build_webview_window(const WindowOptions& options) = 0;
    virtual bool window_exists(const std::string& label) const = 0;
    virtual std::vector<std::string> window_labels() const = 0;
    virtual Result<void> close_window(const std::string& label) = 0;
    virtual Result<void> show_window(const std::string& label) = 0;
    virtual Result<void> hide_window(const std::string& label) = 0;
    // Keyboard focus and to the front.
    virtual Result<void> focus_window(const std::string& label) = 0;
    virtual Result<void> set_window_click_through(const std::string& label, bool on) = 0;
    // Reads the monitor's pixels as Screens::capture_monitor_image does and shows them darkened by
    // `dim` (0 to 1) beneath the window's page at once, until the window closes, so that a capture
    // is on the screen before its page has drawn it; the pixels go on the screen before they are
    // turned into RGBA. `once_shown`, when given, runs on the main thread as soon as they are on
    // the screen (before that turn). Fails, showing nothing, when either cannot be done.
    virtual Result<RgbaPixels> capture_beneath_window(const std::string& label, const MonitorRecord& monitor,
                                                      double dim, const std::function<void()>& once_shown) = 0;
    // Takes the still away again: the window looks as it did before.
    virtual Result<void> clear_window_backdrop(const std::string& label) = 0;
    // The still shown as it is from the window's next redraw on, its page painting the dim over
    // it itself; nothing when there is no still or it has no dim.
    virtual Result<void> undim_window_backdrop(const std::string& label) = 0;
    // For a window that takes the keys before its page can: until release_window_keys, or until
    // the window closes, no key pressed on it reaches its page; Escape runs `on_escape` on the
    // main thread, once the key's own handling is over, and every other key is dropped.
    virtual Result<void> hold_window_keys(const std::string& label, std::function<void()> on_escape) = 0;
    // The page takes the keys again; nothing when they were not held.
    virtual Result<void> release_window_keys(const std::string& label) = 0;
    // Lets go what is kept to read captures quickly (the shared memory of the screen reads);
    // captures on the screen stay.
    virtual Result<void> release_capture_memory() = 0;
    // A named event with a JSON payload to the page of one window; held until that page listens
    // for it (see PageBridge).
    virtual Result<void> emit_event_to_window(const std::string& label, const std::string& event,
                                              const Json& payload) = 0;
    // ... or to the page of every window open now, held for each the same way.
    virtual Result<void> emit_event_to_all(const std::string& event, const Json& payload) = 0;
};

class Screens {
public:
    virtual ~Screens() = default;
    virtual Result<std::vector<MonitorRecord>> list_monitors() = 0;
    // The monitor's pixels, every pixel opaque where the screen has no alpha.
    virtual Result<RgbaPixels> capture_monitor_image(const MonitorRecord& monitor) = 0;
};

class Tray {
public:
    virtual ~Tray() = default;
    using IconHandler = std::function<void(const TrayIconEvent&)>;
    using MenuHandler = std::function<void(const std::string& item_id)>;
    virtual Result<void> create_tray(const std::string& id, const RgbaPixels& icon, const std::string& tooltip,
                                     const std::vector<TrayMenuItem>& menu, IconHandler on_icon) = 0;
    virtual bool find_tray_by_id(const std::string& id) const = 0;
    virtual Result<void> set_tray_tooltip(const std::string& id, const std::string& tooltip) = 0;
    virtual Result<void> set_tray_menu(const std::string& id, const std::vector<TrayMenuItem>& menu) = 0;
    // Application-wide: every installed handler receives every menu click.
    virtual void add_menu_handler(MenuHandler handler) = 0;
};

// A parsed key combination: modifier flags and one key name of the hotkey facility.
struct Shortcut {
    enum Modifier : unsigned { Shift = 1, Ctrl = 2, Alt = 4, Super = 8 };
    unsigned modifiers = 0;
    std::string key;  // canonical key name, e.g. "PrintScreen", "S", "F9"
    bool operator==(const Shortcut&) const = default;
};

enum class KeyState { Pressed, Released };

class Hotkeys {
public:
    virtual ~Hotkeys() = default;
    using Handler = std::function<void(const Shortcut&, KeyState)>;
    // Registered with the desktop; refused when another client holds the combination.
    virtual Result<void> register_global_shortcut(const Shortcut& shortcut, Handler handler) = 0;
    virtual bool is_registered(const Shortcut& shortcut) const = 0;
};

class Notifications {
public:
    virtual ~Notifications() = default;
    // Shown without waiting, in the order asked for; a slow or missing notification service
    // delays nothing.
    virtual Result<void> show_notification(const std::string& title, const std::string& body) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual Result<void> write_text(const std::string& text) = 0;
    virtual Result<void> write_image(const RgbaPixels& image) = 0;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Blocks the calling (non-main) thread until the dialog closes; nothing when dismissed.
    virtual Result<std::optional<SaveDialogAnswer>> save_file_dialog(const std::string& title,
                                                                     const std::string& suggested_name,
                                                                     const SaveDialogFilter& filter) = 0;
};

class Opener {
public:
    virtual ~Opener() = default;
    virtual Result<void> open_url(const std::string& url) = 0;
};

class Autostart {
public:
    virtual ~Autostart() = default;
    virtual Result<void> enable_autostart() = 0;
    virtual Result<void> disable_autostart() = 0;
    virtual Result<bool> is_autostart_enabled() = 0;
};

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    using Callback = std::function<void(std::vector<std::string> args, std::string cwd)>;
    // Either becomes the running instance and gives true (the callback later runs on the main
    // thread for every second launch), or hands this process's arguments to the running one and
    // gives false. An error says that a running instance did not answer.
    virtual Result<bool> acquire(const std::string& identifier, Callback on_second_instance) = 0;
};

// Every facility of one backend. A facility not set up is absent; the application built on it
// stands in for the absent desktop ones (shell/absent_facilities.hpp).
struct Platform {
    std::unique_ptr<EventLoop> loop;
    std::unique_ptr<WindowSystem> windows;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<Tray> tray;
    std::unique_ptr<Hotkeys> hotkeys;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Opener> opener;
    std::unique_ptr<Autostart> autostart;
    std::unique_ptr<SingleInstance> single_instance;
};

// Opens the backend's connection to the desktop, or says why it cannot (e.g. no display).
using PlatformFactory = std::function<Result<Platform>()>;

}  // namespace vistrel::shell
