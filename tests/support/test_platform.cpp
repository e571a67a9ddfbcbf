/*
 * Implements an in-memory version of each platform facility so tests can drive an application
 * without a desktop. There is a queued event loop, a window system that sends page requests
 * through the bridge, synthetic monitors and pixels, and recorders for the tray, hotkeys,
 * notifications, clipboard, dialogs, opener, autostart and single instance. Each facility guards
 * its state with its own mutex and offers failure switches and records for assertions.
 * test_platform_factory also leaves raw pointers in TestFacilities, so a test can still reach each
 * facility after the Platform owns it. TestApp runs the loop on a thread of its own.
 */
#include "support/test_platform.hpp"

#include <chrono>
#include <future>
#include <new>

#include "shell/plugins.hpp"
#include "shell/protocols.hpp"

namespace vistrel::testing {

// ---- event loop -------------------------------------------------------------------------

int TestEventLoop::run(std::function<void()> on_ready, std::function<void(RunEvent&)> on_event) {
    {
        // The main thread id is stored under the lock, so on_main_thread called from other threads
        // compares against it.
        std::lock_guard lock(mutex_);
        main_ = std::this_thread::get_id();
    }
    // on_ready runs before the Ready event; TestApp uses it to let its constructor return.
    if (on_ready) on_ready();
    RunEvent ready{RunEvent::Kind::Ready};
    on_event(ready);
    for (;;) {
        auto work = next_work();
        if (!work) {
            std::unique_lock lock(mutex_);
            // The woken_ flag keeps a wake() that arrives before this wait from being lost: the
            // predicate sees it and skips the wait.
            wake_.wait(lock, [this] { return woken_; });
            woken_ = false;
            continue;
        }
        work();
        // Only work posted by request_exit or request_exit_without_code sets exit_request_, so
        // checking after each item catches a request on this thread. The request is reset before
        // the event, so each request is handled once.
        if (exit_request_) {
            auto code = *exit_request_;
            exit_request_.reset();
            RunEvent request{RunEvent::Kind::ExitRequested, code};
            on_event(request);
            // When the handler prevents exit, the loop keeps running. Otherwise it stops and
            // returns the code, with 0 when there is none.
            if (!request.exit_prevented) {
                stop();
                return code.value_or(0);
            }
        }
    }
}

void TestEventLoop::wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    wake_.notify_one();
}

bool TestEventLoop::on_main_thread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == main_;
}

// The code is recorded at once for requested_exit_codes. The exit itself takes effect only when
// the loop runs the posted item.
void TestEventLoop::request_exit(int code) {
    {
        std::lock_guard lock(mutex_);
        requested_codes_.push_back(code);
    }
    post([this, code] { exit_request_ = std::optional<int>(code); });
}

// Gives an ExitRequested event with no code, so run returns 0 unless the handler prevents the
// exit.
void TestEventLoop::request_exit_without_code() {
    post([this] { exit_request_ = std::optional<int>(); });
}

std::vector<int> TestEventLoop::requested_exit_codes() const {
    std::lock_guard lock(mutex_);
    return requested_codes_;
}

void TestEventLoop::drain() { (void)run_on_main_thread(*this, [] {}); }

// ---- windows ------------------------------------------------------------------------------

namespace {

constexpr std::string_view kDeliveryStart = "window.__HOST__&&window.__HOST__.__deliver(";
constexpr std::string_view kDeliveryEnd = ");";

// What a page's __HOST__ receives from a delivery script: the event's name and payload.
std::pair<std::string, Json> delivered_event(const std::string& script) {
    // The script must be exactly the prefix, the arguments and ");". The arguments are wrapped in
    // brackets and parsed as a JSON array, so __deliver("tick",{"n":1}) gives the pair ("tick",
    // {"n":1}). Any other script throws logic_error.
    const std::string_view text(script);
    if (text.substr(0, kDeliveryStart.size()) != kDeliveryStart ||
        text.substr(text.size() - kDeliveryEnd.size()) != kDeliveryEnd)
        throw std::logic_error("a test page cannot run this script: " + script);
    const auto arguments = text.substr(kDeliveryStart.size(), text.size() - kDeliveryStart.size() - kDeliveryEnd.size());
    const Json parsed = Json::parse("[" + std::string(arguments) + "]");
    return {parsed.at(0).get<std::string>(), parsed.at(1)};
}

// A 200 reply with octet-stream content returns the raw bytes, and any other 200 reply is parsed
// as JSON. Every other status parses the body as JSON into an InvokeError, so a body that is not
// JSON makes parse throw.
InvokeAnswer answer_of(const PageResponse& response) {
    if (response.status == 200 && response.content_type == "application/octet-stream") return response.body;
    Json value = Json::parse(response.body.begin(), response.body.end());
    if (response.status == 200) return value;
    return InvokeError{std::move(value)};
}

}  // namespace

TestWindowSystem::TestWindowSystem(TestEventLoop& loop, TestScreens& screens)
    : loop_(loop), screens_(screens), bridge_(loop, *this, *this) {}

void TestWindowSystem::attach(PageHost host) { bridge_.attach(host); }

void TestWindowSystem::set_page_loss_handler(std::function<void(const PageLoss&)> handler) {
    on_page_loss_ = std::move(handler);
}

// A close or destroy from outside drops the window and tells the bridge the page closed. A page
// whose process ended keeps its window and is only marked gone. Every cause reaches the handler,
// if one is set, after the lock is released.
void TestWindowSystem::lose_page(const PageLoss& loss) {
    using Cause = PageLoss::Cause;
    if (loss.cause == Cause::ClosedFromOutside || loss.cause == Cause::DestroyedFromOutside) {
        {
            std::lock_guard lock(mutex);
            windows_.erase(loss.label);
        }
        bridge_.page_closed(loss.label);
    } else if (loss.cause == Cause::ProcessEnded) {
        bridge_.page_gone(loss.label);
    }
    if (on_page_loss_) on_page_loss_(loss);
}

// Runs on the loop thread. A duplicate label or a label in fail_create fails before anything is
// recorded. The window is focused only when it is both focused and focusable, so focused with
// focusable false starts unfocused.
Result<void> TestWindowSystem::build_webview_window(const WindowOptions& options) {
    return run_on_main_thread(loop_, [this, &options]() -> Result<void> {
        std::vector<std::string> listens;
        {
            std::lock_guard lock(mutex);
            if (windows_.count(options.label))
                return fail(fmt::format("a window with label `{}` already exists", options.label));
            if (fail_create.count(options.label)) return fail(fmt::format("cannot create window {}", options.label));
            TestWindow window;
            window.options = options;
            window.uri = page_url(options.page);
            window.visible = options.visible;
            window.focused = options.focused && options.focusable;
            windows_.emplace(options.label, std::move(window));
            created_.push_back(options.label);
            history_.push_back({WindowChange::Kind::Created, options.label, std::chrono::steady_clock::now(),
                                std::this_thread::get_id()});
            // The listen list is copied under the lock and registered after page_opened, outside
            // the lock, because listen_on_main calls into the bridge.
            if (auto found = listen_on_load_.find(options.page); found != listen_on_load_.end()) listens = found->second;
        }
        bridge_.page_opened(options.label);
        for (const auto& event : listens) listen_on_main(options.label, event);
        return {};
    });
}

bool TestWindowSystem::window_exists(const std::string& label) const {
    std::lock_guard lock(mutex);
    return windows_.count(label) > 0;
}

std::vector<std::string> TestWindowSystem::window_labels() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> labels;
    for (auto& [label, window] : windows_) labels.push_back(label);
    return labels;
}

Result<void> TestWindowSystem::close_window(const std::string& label) {
    return run_on_main_thread(loop_, [this, &label]() -> Result<void> {
        {
            std::lock_guard lock(mutex);
            // erase returns 0 for an unknown label, so only a window that existed is recorded in
            // closed_ and history_.
            if (!windows_.erase(label)) return fail(fmt::format("window {} not found", label));
            closed_.push_back(label);
            history_.push_back({WindowChange::Kind::Closed, label, std::chrono::steady_clock::now(),
                                std::this_thread::get_id()});
        }
        bridge_.page_closed(label);
        return {};
    });
}

namespace {
// Holds the mutex for the whole change, so the change must not take that mutex again, since
// std::mutex is not recursive.
template <typename F>
Result<void> with_window(std::mutex& mutex, std::map<std::string, TestWindow>& windows, const std::string& label,
                         F change) {
    std::lock_guard lock(mutex);
    auto found = windows.find(label);
    if (found == windows.end()) return fail(fmt::format("window {} not found", label));
    change(found->second);
    return {};
}
}  // namespace

Result<void> TestWindowSystem::show_window(const std::string& label) {
    return with_window(mutex, windows_, label, [](TestWindow& w) { w.visible = true; });
}
Result<void> TestWindowSystem::hide_window(const std::string& label) {
    return with_window(mutex, windows_, label, [](TestWindow& w) { w.visible = false; });
}
Result<void> TestWindowSystem::focus_window(const std::string& label) {
    return with_window(mutex, windows_, label, [](TestWindow& w) { w.focused = true; });
}
Result<void> TestWindowSystem::set_window_click_through(const std::string& label, bool on) {
    return with_window(mutex, windows_, label, [on](TestWindow& w) { w.click_through = on; });
}

// The fail switch is checked first. The screen is captured while the window mutex is not held, and
// the image is then stored as the window's backdrop with its dim. A missing label fails after
// screens has already recorded the capture. once_shown runs on the loop thread.
Result<RgbaPixels> TestWindowSystem::capture_beneath_window(const std::string& label, const MonitorRecord& monitor,
                                                            double dim, const std::function<void()>& once_shown) {
    {
        std::lock_guard lock(mutex);
        if (fail_capture_beneath.count(label)) return fail(fmt::format("nada capturado sob {}", label));
    }
    auto pixels = screens_.capture_monitor_image(monitor);
    if (!pixels) return pixels;
    auto shown = with_window(mutex, windows_, label, [&](TestWindow& w) {
        w.backdrop = *pixels;
        w.backdrop_dim = dim;
    });
    if (!shown) return fail(shown.error());
    if (once_shown) (void)run_on_main_thread(loop_, once_shown);
    return pixels;
}

Result<void> TestWindowSystem::release_capture_memory() {
    std::lock_guard lock(mutex);
    // Only counts calls; no memory is touched.
    ++capture_memory_releases;
    return {};
}

Result<void> TestWindowSystem::clear_window_backdrop(const std::string& label) {
    return with_window(mutex, windows_, label, [](TestWindow& w) { w.backdrop.reset(); });
}

Result<void> TestWindowSystem::undim_window_backdrop(const std::string& label) {
    return with_window(mutex, windows_, label, [](TestWindow& w) { w.backdrop_dim = 0; });
}

Result<void> TestWindowSystem::hold_window_keys(const std::string& label, std::function<void()> on_escape) {
    return with_window(mutex, windows_, label, [&](TestWindow& w) { w.held_escape = std::move(on_escape); });
}

Result<void> TestWindowSystem::release_window_keys(const std::string& label) {
    return with_window(mutex, windows_, label, [](TestWindow& w) { w.held_escape = nullptr; });
}

// The handler is copied under the lock and posted to the loop outside it, so it can call back into
// the window system. Returns false when the window is missing or holds no escape handler.
bool TestWindowSystem::press_escape_on_held_keys(const std::string& label) {
    std::function<void()> held;
    {
        std::lock_guard lock(mutex);
        auto found = windows_.find(label);
        if (found == windows_.end() || !found->second.held_escape) return false;
        held = found->second.held_escape;
    }
    loop_.post(std::move(held));
    loop_.drain();
    return true;
}

// fail_emit is checked before any work goes to the loop, and an event is recorded only when the
// bridge reports success.
Result<void> TestWindowSystem::emit_event_to_window(const std::string& label, const std::string& event,
                                                    const Json& payload) {
    {
        std::lock_guard lock(mutex);
        if (fail_emit.count(label)) return fail(fmt::format("cannot send {} to {}", event, label));
    }
    return run_on_main_thread(loop_, [&]() -> Result<void> {
        auto sent = bridge_.emit_to_window(label, event, payload);
        if (sent) {
            std::lock_guard lock(mutex);
            sent_events_.push_back({label, event, payload, std::chrono::steady_clock::now()});
        }
        return sent;
    });
}

// The event is recorded with no label before it is sent, whatever the bridge does with it.
Result<void> TestWindowSystem::emit_event_to_all(const std::string& event, const Json& payload) {
    return run_on_main_thread(loop_, [&]() -> Result<void> {
        {
            std::lock_guard lock(mutex);
            sent_events_.push_back({std::nullopt, event, payload, std::chrono::steady_clock::now()});
        }
        bridge_.emit_to_all(event, payload);
        return {};
    });
}

std::string TestWindowSystem::page_uri(const std::string& label) const {
    std::lock_guard lock(mutex);
    auto found = windows_.find(label);
    return found == windows_.end() ? "" : found->second.uri;
}

// The script is parsed before locking, so a script that cannot be delivered throws even for an
// unknown window. A script for an unknown window is parsed and then dropped.
void TestWindowSystem::evaluate_script(const std::string& label, const std::string& script) {
    auto event = delivered_event(script);
    std::lock_guard lock(mutex);
    if (auto found = windows_.find(label); found != windows_.end()) found->second.events.push_back(std::move(event));
}

namespace {

Bytes json_body(const Json& args) {
    const std::string text = args.dump();
    return Bytes(text.begin(), text.end());
}

// A call as a page of the program makes it.
PageRequest page_request(std::string path, std::string content_type, Bytes body) {
    // Every page call is a POST carrying the program's page origin.
    return {"POST", std::move(path), std::move(content_type), std::string(kPageOrigin), std::move(body)};
}

PageRequest shell_request(const std::string& operation, const Json& args) {
    return page_request("/" + std::string(kShellPrefix) + operation, "application/json", json_body(args));
}

PageRequest listen_request(const std::string& event, std::int64_t id) {
    return shell_request("event.listen", {{"event", event}, {"id", id}});
}

}  // namespace

// The request runs on the loop thread. The caller is the label only if the window exists at that
// moment; otherwise the request is sent with no caller. The promise is shared so that an answer
// arriving after the 5-second wait still has a live target; the wait itself returns nullopt.
std::optional<InvokeAnswer> TestWindowSystem::request(const std::string& label, PageRequest request) {
    auto answer = std::make_shared<std::promise<PageResponse>>();
    auto future = answer->get_future();
    loop_.post([this, label, request = std::move(request), answer]() mutable {
        const std::optional<std::string> caller = window_exists(label) ? std::optional(label) : std::nullopt;
        bridge_.on_request(caller, std::move(request), [answer](PageResponse response) {
            answer->set_value(std::move(response));
        });
    });
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
    return answer_of(future.get());
}

std::optional<InvokeAnswer> TestWindowSystem::invoke(const std::string& label, const std::string& name, Json args) {
    return request(label, page_request("/" + name, "application/json", json_body(args)));
}

std::optional<InvokeAnswer> TestWindowSystem::invoke_bytes(const std::string& label, const std::string& name,
                                                           Bytes body) {
    return request(label, page_request("/" + name, "application/octet-stream", std::move(body)));
}

std::optional<InvokeAnswer> TestWindowSystem::call_shell(const std::string& label, const std::string& operation,
                                                         Json args) {
    return request(label, shell_request(operation, args));
}

std::optional<InvokeAnswer> TestWindowSystem::listen(const std::string& label, const std::string& event) {
    // Each listen takes the next listener id, so repeated listens on one event get distinct ids.
    return request(label, listen_request(event, next_listener_++));
}

// Called on the loop thread from build_webview_window. It goes straight to the bridge instead of
// through the request queue and discards the response.
void TestWindowSystem::listen_on_main(const std::string& label, const std::string& event) {
    bridge_.on_request(label, listen_request(event, next_listener_++), [](PageResponse) {});
}

// The window takes the new uri, and only when the window exists is the bridge told that its old
// page is gone.
Result<void> TestWindowSystem::load(const std::string& label, const std::string& uri) {
    return run_on_main_thread(loop_, [&]() -> Result<void> {
        auto loaded = with_window(mutex, windows_, label, [&uri](TestWindow& w) { w.uri = uri; });
        if (loaded) bridge_.page_gone(label);
        return loaded;
    });
}

// Replaces any earlier list for the page. It applies to windows built for that page afterwards.
void TestWindowSystem::listen_on_load(const std::string& page, std::vector<std::string> events) {
    std::lock_guard lock(mutex);
    listen_on_load_[page] = std::move(events);
}

std::optional<TestWindow> TestWindowSystem::window(const std::string& label) const {
    std::lock_guard lock(mutex);
    auto found = windows_.find(label);
    if (found == windows_.end()) return std::nullopt;
    // Returns a copy, so later changes do not show in it.
    return found->second;
}

std::vector<std::string> TestWindowSystem::created() const {
    std::lock_guard lock(mutex);
    return created_;
}

std::vector<std::string> TestWindowSystem::closed() const {
    std::lock_guard lock(mutex);
    return closed_;
}

std::vector<WindowChange> TestWindowSystem::history() const {
    std::lock_guard lock(mutex);
    return history_;
}

std::vector<SentEvent> TestWindowSystem::sent_events() const {
    std::lock_guard lock(mutex);
    return sent_events_;
}

// ---- screens ------------------------------------------------------------------------------

Result<std::vector<MonitorRecord>> TestScreens::list_monitors() {
    std::lock_guard lock(mutex);
    if (list_failure) return fail(*list_failure);
    return monitors;
}

// fail_capture returns an error and exhaust_memory throws bad_alloc, both before the capture is
// recorded.
Result<RgbaPixels> TestScreens::capture_monitor_image(const MonitorRecord& monitor) {
    std::lock_guard lock(mutex);
    if (fail_capture.count(monitor.name)) return fail(fmt::format("captura de {} falhou", monitor.name));
    if (exhaust_memory.count(monitor.name)) throw std::bad_alloc();
    captured.push_back(monitor.name);
    // The width is widened to size_t before the multiplication, so a large monitor's byte count is
    // not computed in int.
    RgbaPixels pixels{monitor.width, monitor.height, Bytes(std::size_t(monitor.width) * monitor.height * 4)};
    for (std::size_t i = 0; i < pixels.bytes.size(); i += 4) {
        // Red is the pixel index mod 251, so pixel 252 gets 1. Green and blue are the low bytes of
        // the monitor's x and y, so x 1920 gives green 128.
        pixels.bytes[i] = std::uint8_t(i / 4 % 251);
        pixels.bytes[i + 1] = std::uint8_t(monitor.x);
        pixels.bytes[i + 2] = std::uint8_t(monitor.y);
        pixels.bytes[i + 3] = alpha;
    }
    return pixels;
}

// ---- tray -----------------------------------------------------------------------------------

Result<void> TestTray::create_tray(const std::string& tray_id, const RgbaPixels& tray_icon, const std::string& tip,
                                   const std::vector<TrayMenuItem>& items, IconHandler handler) {
    std::lock_guard lock(mutex);
    // A second create replaces the first; only one tray is tracked.
    if (create_failure) return fail(*create_failure);
    id = tray_id;
    icon = tray_icon;
    tooltip = tip;
    menu = items;
    on_icon = std::move(handler);
    return {};
}

bool TestTray::find_tray_by_id(const std::string& tray_id) const {
    std::lock_guard lock(mutex);
    // An empty id means no tray exists, so asking for "" finds nothing, even before any tray is
    // created.
    return !id.empty() && id == tray_id;
}

Result<void> TestTray::set_tray_tooltip(const std::string& tray_id, const std::string& tip) {
    std::lock_guard lock(mutex);
    if (id != tray_id) return fail("tray not found");
    tooltip = tip;
    return {};
}

Result<void> TestTray::set_tray_menu(const std::string& tray_id, const std::vector<TrayMenuItem>& items) {
    std::lock_guard lock(mutex);
    if (id != tray_id) return fail("tray not found");
    // The id is checked before menu_failure, so an unknown tray reports "tray not found".
    if (menu_failure) return fail(*menu_failure);
    menu = items;
    return {};
}

void TestTray::add_menu_handler(MenuHandler handler) {
    std::lock_guard lock(mutex);
    menu_handlers.push_back(std::move(handler));
}

// Handlers are copied under the lock and called outside it, so a handler may add handlers or use
// the tray. Every handler receives every clicked item id.
void TestTray::click_menu(const std::string& item_id) {
    std::vector<MenuHandler> handlers;
    {
        std::lock_guard lock(mutex);
        handlers = menu_handlers;
    }
    for (auto& handler : handlers) handler(item_id);
}

void TestTray::click_icon(TrayIconEvent event) {
    IconHandler handler;
    {
        std::lock_guard lock(mutex);
        handler = on_icon;
    }
    if (handler) handler(event);
}

// ---- hotkeys --------------------------------------------------------------------------------

Result<void> TestHotkeys::register_global_shortcut(const Shortcut& shortcut, Handler handler) {
    std::lock_guard lock(mutex);
    // Only shortcuts in held_by_others are refused. Registering the same shortcut twice adds a
    // second entry.
    for (auto& held : held_by_others)
        if (held == shortcut) return fail("HotKey already registered");
    registered.emplace_back(shortcut, std::move(handler));
    return {};
}

bool TestHotkeys::is_registered(const Shortcut& shortcut) const {
    std::lock_guard lock(mutex);
    for (auto& [s, h] : registered)
        if (s == shortcut) return true;
    return false;
}

// When a shortcut is registered more than once, the last matching handler is the one called. It
// gets Pressed and then Released.
void TestHotkeys::press(const Shortcut& shortcut) {
    Handler handler;
    {
        std::lock_guard lock(mutex);
        for (auto& [s, h] : registered)
            if (s == shortcut) handler = h;
    }
    if (!handler) return;
    handler(shortcut, KeyState::Pressed);
    handler(shortcut, KeyState::Released);
}

// ---- the small facilities ----------------------------------------------------------------------

Result<void> TestNotifications::show_notification(const std::string& title, const std::string& body) {
    std::lock_guard lock(mutex);
    // The qualified name is needed because the member flag `fail` hides the free function.
    if (fail) return vistrel::fail("notification service unavailable");
    shown_.emplace_back(title, body);
    return {};
}

std::vector<std::pair<std::string, std::string>> TestNotifications::shown() const {
    std::lock_guard lock(mutex);
    return shown_;
}

Result<void> TestClipboard::write_text(const std::string& value) {
    std::lock_guard lock(mutex);
    if (fail) return vistrel::fail("clipboard unavailable");
    text = value;
    return {};
}

Result<void> TestClipboard::write_image(const RgbaPixels& value) {
    std::lock_guard lock(mutex);
    if (fail) return vistrel::fail("clipboard unavailable");
    image = value;
    return {};
}

// The question is recorded and the answer copied before while_open runs. A change to `answer` made
// by while_open therefore applies only to the next dialog.
Result<std::optional<SaveDialogAnswer>> TestDialogs::save_file_dialog(const std::string& title,
                                                              const std::string& suggested_name,
                                                              const SaveDialogFilter& filter) {
    std::function<void()> during;
    std::optional<SaveDialogAnswer> picked;
    {
        std::lock_guard lock(mutex);
        asked.emplace_back(title, suggested_name, filter);
        during = while_open;
        picked = answer;
    }
    if (during) during();
    return picked;
}

Result<void> TestOpener::open_url(const std::string& url) {
    std::lock_guard lock(mutex);
    if (fail) return vistrel::fail("no handler for the URL");
    opened.push_back(url);
    return {};
}

Result<void> TestAutostart::enable_autostart() {
    std::lock_guard lock(mutex);
    // Every call is recorded, even one that fails; `enabled` changes only on success.
    calls.push_back("enable");
    if (fail) return vistrel::fail("autostart unavailable");
    enabled = true;
    return {};
}

Result<void> TestAutostart::disable_autostart() {
    std::lock_guard lock(mutex);
    calls.push_back("disable");
    if (fail) return vistrel::fail("autostart unavailable");
    enabled = false;
    return {};
}

Result<bool> TestAutostart::is_autostart_enabled() {
    std::lock_guard lock(mutex);
    return enabled;
}

// Always acquires, and keeps the callback so a test can fire it as a second launch.
Result<bool> TestSingleInstance::acquire(const std::string&, Callback on_second_instance) {
    callback = std::move(on_second_instance);
    return true;
}

// ---- assembly --------------------------------------------------------------------------------

PlatformFactory test_platform_factory(TestFacilities& out) {
    return [&out]() -> Result<Platform> {
        Platform p;
        // Stores the raw pointer in TestFacilities and hands ownership to the Platform slot.
        auto keep = [](auto& slot, auto* facility, auto*& pointer) {
            pointer = facility;
            slot.reset(facility);
        };
        keep(p.loop, new TestEventLoop, out.loop);
        keep(p.screens, new TestScreens, out.screens);
        // Built after the loop and the screens, because it takes references to both through the
        // pointers just stored.
        keep(p.windows, new TestWindowSystem(*out.loop, *out.screens), out.windows);
        keep(p.tray, new TestTray, out.tray);
        keep(p.hotkeys, new TestHotkeys, out.hotkeys);
        keep(p.notifications, new TestNotifications, out.notifications);
        keep(p.clipboard, new TestClipboard, out.clipboard);
        keep(p.dialogs, new TestDialogs, out.dialogs);
        keep(p.opener, new TestOpener, out.opener);
        keep(p.autostart, new TestAutostart, out.autostart);
        keep(p.single_instance, new TestSingleInstance, out.single_instance);
        return p;
    };
}

// Empty context fields get defaults, and without an admission rule every operation is admitted.
// The standard plugins are added before configure runs, so configure can add more.
TestApp::TestApp(std::function<void(AppBuilder&)> configure, AppContext context) {
    if (context.name.empty()) context.name = "Vistrel";
    if (context.version.empty()) context.version = "1.2.0";
    if (context.identifier.empty()) context.identifier = "com.vistrel.desktop";
    if (!context.admits) context.admits = [](const std::string&, const std::string&) { return true; };
    AppBuilder builder(test_platform_factory(facilities_));
    builder.add_plugin(init_single_instance_plugin([](const AppHandle&, std::vector<std::string>, std::string) {}))
        .add_plugin(init_global_shortcut_plugin())
        .add_plugin(init_autostart_plugin())
        .add_plugin(init_notification_plugin())
        .add_plugin(init_clipboard_plugin())
        .add_plugin(init_dialog_plugin())
        .add_plugin(init_opener_plugin());
    if (configure) configure(builder);
    auto built = build_app(std::move(builder), std::move(context));
    if (!built) throw std::runtime_error(built.error());
    // std::get throws bad_variant_access when build_app yields something other than an AppHandle.
    app_ = std::get<AppHandle>(std::move(built.value()));
    std::promise<void> ready;
    auto started = ready.get_future();
    // `ready` lives on the constructor's stack. Only on_ready touches it, once before the loop
    // starts, and the constructor waits for that call before it returns.
    loop_thread_ = std::thread([this, &ready] {
        exit_code_ = app_->loop().run([&ready] { ready.set_value(); }, [](RunEvent&) {});
    });
    started.wait();
}

// The runtime is shut down first. Then an exit with code 0 is requested, which the empty run
// callback does not prevent, so join returns once the loop stops and exit_code_ holds its return
// value.
TestApp::~TestApp() {
    app_->runtime().shutdown();
    facilities_.loop->request_exit(0);
    loop_thread_.join();
}

// Polls every 2 ms for up to 30 seconds, then checks one last time after the deadline.
bool TestApp::eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

}  // namespace vistrel::testing
