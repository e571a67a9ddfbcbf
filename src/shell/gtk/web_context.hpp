#pragma once
// The one web context of the program: both schemes, the __HOST__ script, and a hidden web view
// that lives as long as the context. Every window's web view is created related to that view,
// so all pages share one web process and no window waits for a process to start.
#include "shell/gtk/ipc_scheme.hpp"
#include "shell/gtk/page_scheme.hpp"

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

private:
    WebKitWebContext* context_;
    WebKitWebView* process_holder_;
};

}  // namespace vistrel::shell::gtk
