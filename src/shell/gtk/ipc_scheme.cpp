#include "shell/gtk/ipc_scheme.hpp"

#include <webkit2/webkit2.h>

#include "common/result.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "shell/gtk/schemes.hpp"

namespace vistrel::shell::gtk {
namespace {

constexpr int kErrorStatus = 400;

// Pages live on another origin than the command scheme; the engine checks this header.
Headers cors_headers() { return {{"Access-Control-Allow-Origin", std::string(kPageOrigin)}}; }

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

bool is_raw_body(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* type = headers ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
    return type && g_str_has_prefix(type, "application/octet-stream");
}

Result<IpcCall> read_call(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || g_strcmp0(method, "POST") != 0) return fail("apenas POST é aceito");
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    char* decoded = raw_path ? g_uri_unescape_string(raw_path, nullptr) : nullptr;
    if (!decoded) return fail("nome de comando inválido");
    std::string path(decoded[0] == '/' ? decoded + 1 : decoded);
    g_free(decoded);

    IpcCall call;
    if (path.compare(0, kShellPrefix.size(), kShellPrefix) == 0) {
        call.shell_operation = true;
        path.erase(0, kShellPrefix.size());
    }
    if (path.empty()) return fail("nome de comando vazio");
    call.target = std::move(path);

    Bytes body = read_body(request);
    if (is_raw_body(request)) {
        call.payload = std::move(body);
        return call;
    }
    if (body.empty()) {
        call.payload = Json::object();
        return call;
    }
    Json value = Json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded()) return fail("argumentos JSON inválidos");
    call.payload = std::move(value);
    return call;
}

void handle(WebKitURISchemeRequest* request, gpointer data) {
    const auto& handler = *static_cast<IpcHandler*>(data);
    auto pending = std::make_shared<IpcRequest>(request);
    auto call = read_call(request);
    if (!call) {
        pending->refuse(kErrorStatus, call.error());
        return;
    }
    handler(std::move(pending), std::move(*call));
}

}  // namespace

IpcRequest::IpcRequest(WebKitURISchemeRequest* request) : request_(request) { g_object_ref(request_); }

IpcRequest::~IpcRequest() { g_object_unref(request_); }

WebKitWebView* IpcRequest::web_view() const { return webkit_uri_scheme_request_get_web_view(request_); }

std::string IpcRequest::origin() const {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request_);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    return origin ? origin : "";
}

void IpcRequest::answer(InvokeAnswer answer) {
    if (auto* bytes = std::get_if<Bytes>(&answer)) {
        finish_scheme_request(request_, 200, "application/octet-stream", cors_headers(), std::move(*bytes));
        return;
    }
    const bool ok = std::holds_alternative<Json>(answer);
    const Json& value = ok ? std::get<Json>(answer) : std::get<InvokeError>(answer).value;
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    finish_scheme_request(request_, ok ? 200 : kErrorStatus, "application/json", cors_headers(),
                          Bytes(text.begin(), text.end()));
}

void IpcRequest::refuse(int status, const std::string& text) {
    const std::string body = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    finish_scheme_request(request_, status, "application/json", cors_headers(), Bytes(body.begin(), body.end()));
}

void register_ipc_scheme(WebKitWebContext* context, IpcHandler handler) {
    webkit_web_context_register_uri_scheme(context, kCommandScheme, &handle, new IpcHandler(std::move(handler)),
                                           [](gpointer data) { delete static_cast<IpcHandler*>(data); });
}

}  // namespace vistrel::shell::gtk
