#pragma once
// Windows of web views on GTK, one shared web process, and the pages' way back to the program
// through the page bridge, for which this is the WebKit backend.
//
// - Every operation may be called from any thread; off the main thread it runs there and the
//   caller waits. Label lookups read a registry of their own and never wait.
// - A transparent window on a screen without a compositing manager is mapped only once the
//   program shows it, focuses it or switches its click-through off (see native_window.hpp).
// - A page's request is the bridge's call from the window whose web view made it.
// - A page lost without the program asking (its web process ended, its load failed, its window
//   closed or destroyed from outside) goes to the page-loss handler. Pages start loading only
//   once the shared web process is up (see web_context.hpp).
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "shell/gtk/event_loop.hpp"
#include "shell/gtk/native_window.hpp"
#include "shell/gtk/screen_capture.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/page_bridge.hpp"
#include "shell/platform.hpp"

namespace vistrel::shell::gtk {

class GtkWindowSystem : public WindowSystem, private PageBackend {
public:
    explicit GtkWindowSystem(GtkEventLoop& loop);
    ~GtkWindowSystem() override;

    // Main thread, before the first window.
    void attach(PageHost host) override;
    // Main thread.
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
    Result<void> emit_event_to_window(const std::string& label, const std::string& event,
                                      const Json& payload) override;
    Result<void> emit_event_to_all(const std::string& event, const Json& payload) override;

private:
    using WindowPtr = std::shared_ptr<NativeWindow>;

    std::string page_uri(const std::string& label) const override;
    void evaluate_script(const std::string& label, const std::string& script) override;

    Result<void> build_on_main(const WindowOptions& options);
    // Runs `change` on the main thread with the window `label`.
    template <typename F>
    Result<void> with_window(const std::string& label, F change);
    WindowPtr find(const std::string& label) const;
    // By value: the caller's label may live in the window that forgetting destroys.
    void forget(std::string label);
    void on_page_request(WebKitWebView* view, PageRequest request, PageReply reply);
    void release_upload_memory_soon();  // main thread

    GtkEventLoop& loop_;
    PageBridge bridge_;  // main thread only
    std::function<void(const PageLoss&)> on_page_loss_;  // main thread only
    std::unique_ptr<WebContext> web_;
    std::map<std::string, WindowPtr> windows_;  // main thread only
    bool upload_release_posted_ = false;        // main thread only
    mutable std::mutex labels_mutex_;
    std::set<std::string> labels_;
    // Reads the screen on the windows' own display, so that what it read goes back to the
    // server as it is; kept until the memory of captures is let go. Made and read on the main
    // thread; a read holds `screen_read_` until its pixels have been turned into RGBA on the
    // caller's thread.
    std::unique_ptr<RootCapture> screen_reader_;
    std::mutex screen_read_;
};

}  // namespace vistrel::shell::gtk
