/*
 * Turns each WebKit request on the command scheme into a PageRequest (method, decoded path,
 * Content-Type, Origin and the whole body) and passes it with a PageReply to the handler given at
 * registration. The reply keeps its own reference to the request, so the handler may answer after
 * handle returns. The context owns the handler and deletes it through the destroy callback.
 */
#include "shell/gtk/ipc_scheme.hpp"

#include <memory>

#include <webkit2/webkit2.h>

#include "shell/gtk/scheme_response.hpp"
#include "shell/protocols.hpp"

namespace vistrel::shell::gtk {
namespace {

// Grows the buffer by a 256 KiB chunk, reads into the new room, then trims to what arrived; a read
// of 0 (end) or -1 (error) stops with what came before. A 300 KiB body takes reads of 256 KiB, 44
// KiB and 0.
Bytes read_body(WebKitURISchemeRequest* request) {
    Bytes body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return body;
    constexpr gsize kChunk = 256 * 1024;
    for (;;) {
        const auto used = body.size();
        body.resize(used + kChunk);
        const gssize got = g_input_stream_read(stream, body.data() + used, kChunk, nullptr, nullptr);
        body.resize(used + (got > 0 ? static_cast<gsize>(got) : 0));
        if (got <= 0) break;
    }
    g_object_unref(stream);
    return body;
}

// A missing header, or no headers at all, gives an empty string.
std::string header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? value : "";
}

// Nothing when the request has no path or the path cannot be unescaped.
std::optional<std::string> decoded_path(WebKitURISchemeRequest* request) {
    const char* raw = webkit_uri_scheme_request_get_path(request);
    char* decoded = raw ? g_uri_unescape_string(raw, nullptr) : nullptr;
    if (!decoded) return std::nullopt;
    std::string path(decoded);
    g_free(decoded);
    return path;
}

PageRequest read_request(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    return PageRequest{
        method ? method : "",
        decoded_path(request),
        header(request, "Content-Type"),
        header(request, "Origin"),
        read_body(request),
    };
}

// Holds the request until it is answered, or dropped unanswered.
PageReply reply_to(WebKitURISchemeRequest* request) {
    // The extra reference keeps the request alive until the last copy of the reply is gone,
    // answered or not; the deleter drops it.
    std::shared_ptr<WebKitURISchemeRequest> held(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), g_object_unref);
    return [held](PageResponse response) {
        // Pages live on another origin than the command scheme; the engine checks this header.
        response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kPageOrigin));
        finish_scheme_request(held.get(), response.status, response.content_type, response.headers,
                              std::move(response.body));
    };
}

void handle(WebKitURISchemeRequest* request, gpointer data) {
    const auto& handler = *static_cast<IpcHandler*>(data);
    handler(webkit_uri_scheme_request_get_web_view(request), read_request(request), reply_to(request));
}

}  // namespace

void register_ipc_scheme(WebKitWebContext* context, IpcHandler handler) {
    // The heap copy lives as long as the context's registration.
    webkit_web_context_register_uri_scheme(context, kCommandScheme, &handle, new IpcHandler(std::move(handler)),
                                           [](gpointer data) { delete static_cast<IpcHandler*>(data); });
}

}  // namespace vistrel::shell::gtk
