/*
 * Builds a WebKit custom-scheme response from a status, a content type, extra headers and a body,
 * then finishes the request with it; finish_with_text wraps it for UTF-8 plain text.
 */
#include "shell/gtk/scheme_response.hpp"

#include <webkit2/webkit2.h>

namespace vistrel::shell::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                           const Headers& headers, Bytes body) {
    // Taken before the move below, because `body` is empty afterwards.
    const auto size = static_cast<gint64>(body.size());
    // The body moves to the heap and the GBytes' free function deletes it once the last reference
    // drops. The stream holds its own reference, so unreffing `bytes` here leaves the data alive.
    auto* owned = new Bytes(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer data) { delete static_cast<Bytes*>(data); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);

    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, status, soup_status_get_phrase(status));
    SoupMessageHeaders* fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (!content_type.empty()) {
        webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
        // Also as a header: a cross-origin reader sees only the headers.
        soup_message_headers_replace(fields, "Content-Type", content_type.c_str());
    }
    // Appended, not replaced, so a name that is given twice is sent twice.
    for (const auto& [name, value] : headers) soup_message_headers_append(fields, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, fields);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void finish_with_text(WebKitURISchemeRequest* request, int status, const std::string& text, const Headers& headers) {
    finish_scheme_request(request, status, "text/plain; charset=utf-8", headers, Bytes(text.begin(), text.end()));
}

}  // namespace vistrel::shell::gtk
