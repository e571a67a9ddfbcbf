#pragma once
// The page bridge: the pages' calls (the program's commands and the shell's own operations) and
// the program's events to pages, over the web engine of a window system (PageBackend).
// Main thread only; the window system brings its callers there.
//
// - Only a page served from the page scheme's origin may call, and not a frame of another
//   origin in it; the shell's operations must also be admitted for the calling window
//   (PageHost::admits).
// - A command may answer from any thread; the answer goes out from the main thread, and is
//   dropped when the calling page is gone (replaced, its process ended, its window closed).
// - An event sent to one window, or to all pages, is held for every window whose page does not
//   listen for its name yet (up to EventHub::kHeldPerWindow per window) and delivered, in the
//   order sent, once that page listens. "All pages" are the windows open when it is sent, so a
//   page still loading gets it as soon as it listens.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "shell/page_backend.hpp"
#include "shell/page_call.hpp"
#include "shell/page_events.hpp"
#include "shell/platform.hpp"

namespace vistrel::shell {

class PageBridge {
public:
    // `windows` carries out the window operations that pages ask for.
    PageBridge(EventLoop& loop, WindowSystem& windows, PageBackend& backend);

    void attach(const PageHost& host);

    // The engine's reports about the page of the window `label`.
    void page_opened(const std::string& label);
    // Its document was replaced or its web process ended: listeners go, held events stay.
    void page_gone(const std::string& label);
    void page_closed(const std::string& label);

    // A request of the page in the window `label`; none when no window of the program made it.
    void on_request(const std::optional<std::string>& label, PageRequest request, PageReply reply);

    Result<void> emit_to_window(const std::string& label, const std::string& event, const Json& payload);
    void emit_to_all(const std::string& event, const Json& payload);

private:
    // Lives as long as one page of a window; answers to that page's calls hold it weakly.
    using PageToken = std::shared_ptr<const int>;

    bool calls_from_own_page(const std::string& label, const PageRequest& request) const;
    void dispatch_command(const std::string& label, PageCall call, PageReply reply);
    Result<void> run_shell_operation(const std::string& label, const std::string& operation, const Json& args);
    Result<void> change_listener(const std::string& label, const std::string& operation, const Json& args);
    void send_or_hold(const std::string& label, const std::string& event, const Json& payload);
    void deliver(const std::string& label, const std::string& event, const Json& payload);

    EventLoop& loop_;
    WindowSystem& windows_;
    PageBackend& backend_;
    std::function<void(CommandCall call)> dispatch_;
    std::function<bool(const std::string& operation, const std::string& label)> admits_;
    std::map<std::string, PageToken> pages_;  // every open window
    EventHub events_;
};

}  // namespace vistrel::shell
