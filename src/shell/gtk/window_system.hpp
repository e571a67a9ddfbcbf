#pragma once
// Windows of web views on GTK, one shared web process, and the pages' way back to the program.
//
// - Every operation may be called from any thread; off the main thread it runs there and the
//   caller waits. Label lookups read a registry of their own and never wait.
// - A transparent window on a screen without a compositing manager is mapped only once the
//   program shows it, focuses it or switches its click-through off (see native_window.hpp).
// - Events sent to a window whose page has not yet listened for that name are held for that
//   window (up to EventHub::kHeldPerWindow) and delivered when its page registers a listener.
//   Events sent to every page go only to pages that listen at that moment.
// - A page calls commands and the shell's operations through the command scheme; the calling
//   window is the one whose web view made the request, and only pages served by the page
//   scheme may call at all. Shell operations pass through PageHost::admits.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "shell/gtk/event_hub.hpp"
#include "shell/gtk/event_loop.hpp"
#include "shell/gtk/ipc_scheme.hpp"
#include "shell/gtk/native_window.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/platform.hpp"

namespace vistrel::shell::gtk {

class GtkWindowSystem : public WindowSystem {
public:
    explicit GtkWindowSystem(GtkEventLoop& loop);
    ~GtkWindowSystem() override;

    // Main thread, before the first window.
    void attach(PageHost host) override;
    Result<void> build_webview_window(const WindowOptions& options) override;
    bool window_exists(const std::string& label) const override;
    std::vector<std::string> window_labels() const override;
    Result<void> close_window(const std::string& label) override;
    Result<void> show_window(const std::string& label) override;
    Result<void> hide_window(const std::string& label) override;
    Result<void> focus_window(const std::string& label) override;
    Result<void> set_window_click_through(const std::string& label, bool on) override;
    Result<void> set_window_backdrop(const std::string& label, const RgbaPixels& still, double dim) override;
    Result<void> clear_window_backdrop(const std::string& label) override;
    Result<void> emit_event_to_window(const std::string& label, const std::string& event,
                                      const Json& payload) override;
    Result<void> emit_event_to_all(const std::string& event, const Json& payload) override;

private:
    using WindowPtr = std::shared_ptr<NativeWindow>;

    Result<void> build_on_main(const WindowOptions& options);
    // Runs `change` on the main thread with the window `label`.
    template <typename F>
    Result<void> with_window(const std::string& label, F change);
    WindowPtr find(const std::string& label) const;
    void forget(const std::string& label);
    void deliver(NativeWindow& window, const std::string& event, const Json& payload);

    // window_ipc.cpp: a page's call, on the main thread.
    void on_page_call(std::shared_ptr<IpcRequest> request, IpcCall call);
    void dispatch_command(const std::string& label, const WindowPtr& window,
                          std::shared_ptr<IpcRequest> request, IpcCall call);
    Result<void> run_shell_operation(const std::string& label, NativeWindow& window, const std::string& operation,
                                     const Json& args);

    GtkEventLoop& loop_;
    PageHost host_;
    std::unique_ptr<WebContext> web_;
    std::map<std::string, WindowPtr> windows_;  // main thread only
    EventHub events_;                           // main thread only
    mutable std::mutex labels_mutex_;
    std::set<std::string> labels_;
    PixelShifts backdrop_shifts_;  // set once by attach
};

}  // namespace vistrel::shell::gtk
