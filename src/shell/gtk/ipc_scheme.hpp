#pragma once
// The command scheme: a page's POST names a command (or, under "__shell/", one of the shell's
// own operations) and carries JSON, or raw bytes sent as application/octet-stream. The answer is
// JSON (200 application/json), raw bytes (200 application/octet-stream, an ArrayBuffer in the
// page) or an error value (an error status with the value as JSON).
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "shell/command.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace vistrel::shell::gtk {

struct IpcCall {
    std::string target;  // command name, or the shell operation when `shell_operation`
    bool shell_operation = false;
    std::variant<Json, Bytes> payload;
};

// One pending request. Main thread only; it keeps the request alive until answered or dropped.
class IpcRequest {
public:
    explicit IpcRequest(WebKitURISchemeRequest* request);
    ~IpcRequest();
    IpcRequest(const IpcRequest&) = delete;
    IpcRequest& operator=(const IpcRequest&) = delete;

    WebKitWebView* web_view() const;
    std::string origin() const;  // the Origin header the engine set
    void answer(InvokeAnswer answer);
    // An error value holding `text`, with `status`.
    void refuse(int status, const std::string& text);

private:
    WebKitURISchemeRequest* request_;
};

using IpcHandler = std::function<void(std::shared_ptr<IpcRequest> request, IpcCall call)>;

void register_ipc_scheme(WebKitWebContext* context, IpcHandler handler);

}  // namespace vistrel::shell::gtk
