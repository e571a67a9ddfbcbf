#pragma once
// The one web context of the program: both schemes, the __HOST__ script, and a hidden web view
// that lives as long as the context. Every window's web view is created related to that view,
// so all pages share one web process and no window waits for a process to start.
//
// A page load started while the hidden view's own blank load is still under way races it: now
// and then WebKit replaces the process under the new page, which then never runs. So pages
// start loading only once that blank load has finished (`when_process_ready`). When the web
// process ends, the hidden view loads its blank page again, which starts the next process: at
// once after a process that served for a while, after a growing wait after one that ended early.
// The process is ready once the pages' zoom is known in it too (page_zoom.hpp).
#include <functional>
#include <memory>
#include <vector>

#include "shell/gtk/ipc_scheme.hpp"
#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/page_zoom.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace vistrel::shell::gtk {

class WebContext {
public:
    WebContext(ServePage serve_page, IpcHandler on_call);
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    // A new web view (a floating widget reference) in the shared web process.
    WebKitWebView* new_web_view();
    // Runs `start` (a page load) at once when the shared web process is up, else once it is.
    void when_process_ready(std::function<void()> start);

private:
    void start_process();
    void start_process_later();
    void mark_ready();
    static void on_holder_load_changed(WebKitWebView* view, int event, WebContext* self);
    static void on_holder_process_ended(WebKitWebView* view, int reason, WebContext* self);

    WebKitWebContext* context_;
    WebKitWebView* process_holder_;
    std::unique_ptr<PageZoom> zoom_;
    bool process_ready_ = false;
    long long ready_at_ = 0;  // monotonic microseconds
    unsigned retry_seconds_ = 0;
    unsigned retry_source_ = 0;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace vistrel::shell::gtk
