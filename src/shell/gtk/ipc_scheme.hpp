#pragma once
// The command scheme on WebKit: each request becomes a PageRequest with a PageReply that
// finishes it (with the header that lets the pages' origin read the answer). What the request
// means is the page bridge's business.
#include <functional>

#include "shell/page_backend.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace vistrel::shell::gtk {

// `view`: the web view whose page made the request.
using IpcHandler = std::function<void(WebKitWebView* view, PageRequest request, PageReply reply)>;

void register_ipc_scheme(WebKitWebContext* context, IpcHandler handler);

}  // namespace vistrel::shell::gtk
