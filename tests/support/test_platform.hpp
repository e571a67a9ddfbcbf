#pragma once
// A recording backend of the shell for unit tests: every facility keeps what it was asked
// to do, and tests script its answers and failures. Its event loop runs on a thread of its
// own, which plays the main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "shell/app.hpp"
#include "shell/command.hpp"
#include "shell/page_bridge.hpp"
#include "shell/platform.hpp"

namespace vistrel::testing {

using namespace vistrel::shell;

class TestEventLoop : public EventLoop {
public:
    int run(std::function<void()> on_ready, std::function<void(RunEvent&)> on_event) override;
    bool on_main_thread() const override;
    void request_exit(int code) override;
    // Raises an exit request without a code, as when the last window closes.
    void request_exit_without_code();
    // The codes of every exit request the program made, in order.
    std::vector<int> requested_exit_codes() const;
    // Waits until every posted piece of work so far has run.
    void drain();

private:
    void wake() override;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    std::thread::id main_;
    std::optional<std::optional<int>> exit_request_;  // set by the loop thread only
    std::vector<int> requested_codes_;
};

struct TestWindow {
    WindowOptions options;
    std::string uri;  // of the document it shows
    bool visible = false;
    bool click_through = false;
    bool focused = false;
    std::vector<std::pair<std::string, Json>> events;  // every event its pages received, in order
    std::optional<RgbaPixels> backdrop;                // the latest still shown beneath its page
    double backdrop_dim = 0;
    std::function<void()> held_escape;  // set while its keys are held: what Escape runs
};

// A window creation or closing as the backend carried it out, with when it happened.
struct WindowChange {
    enum class Kind { Created, Closed } kind;
    std::string label;
    std::chrono::steady_clock::time_point at;
    std::thread::id thread;  // the thread that carried it out
};

// An event as the program sent it, with when.
struct SentEvent {
    std::optional<std::string> window;  // none: sent to every listening page
    std::string event;
    Json payload;
    std::chrono::steady_clock::time_point at;
};

// Windows whose pages are scripted by the test. Pages reach the program, and events reach the
// pages, through the product's page bridge: events are held until a page listens.
class TestScreens;

class TestWindowSystem : public WindowSystem, private PageBackend {
public:
    // Reads `screens` for a capture beneath a window.
    TestWindowSystem(TestEventLoop& loop, TestScreens& screens);
    void attach(PageHost host) override;
    void set_page_loss_handler(std::function<void(const PageLoss&)> handler) override;
    Result<void> build_webview_window(const WindowOptions& options) override;
    bool window_exists(const std::string& label) const override;
    std::vector<std::string> window_labels() const override;
    Result<void> close_window(const std::string& label) override;
    Result<void> show_window(const std::string& label) override;
    Result<void> hide_window(const std::string& label) override;
    Result<void> focus_window(const std::string& label) override;
    Result<void> set_window_click_through(const std::string& label, bool on) override;
    Result<RgbaPixels> capture_beneath_window(const std::string& label, const MonitorRecord& monitor, double dim,
                                              const std::function<void()>& once_shown) override;
    Result<void> clear_window_backdrop(const std::string& label) override;
    Result<void> undim_window_backdrop(const std::string& label) override;
    Result<void> hold_window_keys(const std::string& label, std::function<void()> on_escape) override;
    Result<void> release_window_keys(const std::string& label) override;
    Result<void> release_capture_memory() override;
    Result<void> emit_event_to_window(const std::string& label, const std::string& event, const Json& payload) override;
    Result<void> emit_event_to_all(const std::string& event, const Json& payload) override;

    // The page of window `label` calls a command; returns its answer once given (waits up to 5 s).
    std::optional<InvokeAnswer> invoke(const std::string& label, const std::string& name, Json args = Json::object());
    std::optional<InvokeAnswer> invoke_bytes(const std::string& label, const std::string& name, Bytes body);
    // ... one of the shell's own operations ("event.listen", "window.close", ...).
    std::optional<InvokeAnswer> call_shell(const std::string& label, const std::string& operation,
                                           Json args = Json::object());
    // ... registers a listener for `event`, as __HOST__.event.listen does.
    std::optional<InvokeAnswer> listen(const std::string& label, const std::string& event);
    // The window `label` loads `uri`: its page is replaced.
    Result<void> load(const std::string& label, const std::string& uri);
    // Every page loaded from `page` listens for `events` as soon as its window exists.
    void listen_on_load(const std::string& page, std::vector<std::string> events);
    // The user presses Escape on window `label`; false when its keys are not held, for then it
    // goes to its page. Returns once a held key's handler has run.
    bool press_escape_on_held_keys(const std::string& label);
    // On the main thread, as the real backend reports it: a window closed or destroyed from
    // outside is gone first; one whose process ended or whose load failed stays.
    void lose_page(const PageLoss& loss);

    std::optional<TestWindow> window(const std::string& label) const;
    std::vector<std::string> created() const;  // labels in creation order, closed ones too
    std::vector<std::string> closed() const;
    std::vector<WindowChange> history() const;  // creations and closings in order
    std::vector<SentEvent> sent_events() const;  // events delivered, in order

    std::set<std::string> fail_create;  // labels whose creation fails
    std::set<std::string> fail_emit;    // labels whose events fail
    std::set<std::string> fail_capture_beneath;  // labels beneath which nothing can be captured
    int capture_memory_releases = 0;
    mutable std::mutex mutex;

private:
    std::string page_uri(const std::string& label) const override;
    void evaluate_script(const std::string& label, const std::string& script) override;
    std::optional<InvokeAnswer> request(const std::string& label, PageRequest request);
    void listen_on_main(const std::string& label, const std::string& event);

    TestEventLoop& loop_;
    TestScreens& screens_;
    PageBridge bridge_;  // loop thread only
    std::map<std::string, std::vector<std::string>> listen_on_load_;
    std::atomic<std::int64_t> next_listener_{1};
    std::function<void(const PageLoss&)> on_page_loss_;  // loop thread only
    std::map<std::string, TestWindow> windows_;
    std::vector<std::string> created_;
    std::vector<std::string> closed_;
    std::vector<WindowChange> history_;
    std::vector<SentEvent> sent_events_;
};

class TestScreens : public Screens {
public:
    Result<std::vector<MonitorRecord>> list_monitors() override;
    Result<RgbaPixels> capture_monitor_image(const MonitorRecord& monitor) override;

    std::mutex mutex;
    std::vector<MonitorRecord> monitors{{"screen-0", 0, 0, 64, 48, 1.0f, true}};
    std::optional<std::string> list_failure;
    std::set<std::string> fail_capture;  // monitor names whose capture fails
    std::set<std::string> exhaust_memory;  // monitor names whose capture throws std::bad_alloc
    std::uint8_t alpha = 255;            // alpha of every captured pixel
    std::vector<std::string> captured;   // monitor names in capture order
};

class TestTray : public Tray {
public:
    Result<void> create_tray(const std::string& id, const RgbaPixels& icon, const std::string& tooltip,
                             const std::vector<TrayMenuItem>& menu, IconHandler on_icon) override;
    bool find_tray_by_id(const std::string& id) const override;
    Result<void> set_tray_tooltip(const std::string& id, const std::string& tooltip) override;
    Result<void> set_tray_menu(const std::string& id, const std::vector<TrayMenuItem>& menu) override;
    void add_menu_handler(MenuHandler handler) override;

    // The user clicks a menu entry or the icon.
    void click_menu(const std::string& item_id);
    void click_icon(TrayIconEvent event);

    mutable std::mutex mutex;
    std::optional<std::string> create_failure;
    std::optional<std::string> menu_failure;  // set_tray_menu is refused with this text
    std::string id;
    RgbaPixels icon;
    std::string tooltip;
    std::vector<TrayMenuItem> menu;
    IconHandler on_icon;
    std::vector<MenuHandler> menu_handlers;
};

class TestHotkeys : public Hotkeys {
public:
    Result<void> register_global_shortcut(const Shortcut& shortcut, Handler handler) override;
    bool is_registered(const Shortcut& shortcut) const override;
    // The user presses and releases a registered combination.
    void press(const Shortcut& shortcut);

    mutable std::mutex mutex;
    std::vector<Shortcut> held_by_others;  // refused
    std::vector<std::pair<Shortcut, Handler>> registered;
};

class TestNotifications : public Notifications {
public:
    Result<void> show_notification(const std::string& title, const std::string& body) override;
    std::vector<std::pair<std::string, std::string>> shown() const;
    mutable std::mutex mutex;
    bool fail = false;

private:
    std::vector<std::pair<std::string, std::string>> shown_;
};

class TestClipboard : public Clipboard {
public:
    Result<void> write_text(const std::string& text) override;
    Result<void> write_image(const RgbaPixels& image) override;
    mutable std::mutex mutex;
    std::optional<std::string> text;
    std::optional<RgbaPixels> image;
    bool fail = false;
};

class TestDialogs : public Dialogs {
public:
    Result<std::optional<SaveDialogAnswer>> save_file_dialog(const std::string& title,
                                                             const std::string& suggested_name,
                                                             const SaveDialogFilter& filter) override;
    mutable std::mutex mutex;
    std::optional<SaveDialogAnswer> answer;  // what the user picks; nothing = dismissed
    std::function<void()> while_open;        // runs while the dialog is "open"
    std::vector<std::tuple<std::string, std::string, SaveDialogFilter>> asked;
};

class TestOpener : public Opener {
public:
    Result<void> open_url(const std::string& url) override;
    mutable std::mutex mutex;
    std::vector<std::string> opened;
    bool fail = false;
};

class TestAutostart : public Autostart {
public:
    Result<void> enable_autostart() override;
    Result<void> disable_autostart() override;
    Result<bool> is_autostart_enabled() override;
    mutable std::mutex mutex;
    bool enabled = false;
    bool fail = false;
    std::vector<std::string> calls;  // "enable" / "disable"
};

class TestSingleInstance : public SingleInstance {
public:
    Result<bool> acquire(const std::string& identifier, Callback on_second_instance) override;
    Callback callback;
};

// Raw pointers to the facilities of one test platform, valid while its application lives.
struct TestFacilities {
    TestEventLoop* loop = nullptr;
    TestWindowSystem* windows = nullptr;
    TestScreens* screens = nullptr;
    TestTray* tray = nullptr;
    TestHotkeys* hotkeys = nullptr;
    TestNotifications* notifications = nullptr;
    TestClipboard* clipboard = nullptr;
    TestDialogs* dialogs = nullptr;
    TestOpener* opener = nullptr;
    TestAutostart* autostart = nullptr;
    TestSingleInstance* single_instance = nullptr;
};

// A factory for AppBuilder that records its facilities into `out`.
PlatformFactory test_platform_factory(TestFacilities& out);

// An application on the test platform with every facility registered and its loop running on
// a thread of its own; stops the loop when destroyed. Unless `context` says otherwise, its
// pages may call every shell operation.
class TestApp {
public:
    explicit TestApp(std::function<void(AppBuilder&)> configure = {}, AppContext context = {});
    ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    const AppHandle& app() const { return *app_; }
    TestFacilities& fx() { return facilities_; }
    // Runs `work` on the loop thread and waits for its value; the loop must be running.
    template <typename F>
    std::invoke_result_t<F> on_main(F work) {
        using R = std::invoke_result_t<F>;
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        auto ran = run_on_main_thread(*app_, [&] {
            if constexpr (std::is_void_v<R>) {
                work();
                value = true;
            } else {
                value.emplace(work());
            }
        });
        if (!ran) throw std::runtime_error(ran.error());
        if constexpr (!std::is_void_v<R>) return std::move(*value);
    }
    // Polls `condition` until it holds or 30 s pass (generous: the machine may be busy).
    static bool eventually(const std::function<bool()>& condition);

private:
    TestFacilities facilities_;
    std::optional<AppHandle> app_;
    std::thread loop_thread_;
    int exit_code_ = -1;
};

}  // namespace vistrel::testing
