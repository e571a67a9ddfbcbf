/*
 * Serves the page scheme from the ServePage table. A request whose URI does not start with the
 * page origin and a slash gets a 404 text; an empty table gives a 500.
 */
#include "shell/gtk/page_scheme.hpp"

#include <webkit2/webkit2.h>

#include "shell/gtk/scheme_response.hpp"
#include "shell/protocols.hpp"

namespace vistrel::shell::gtk {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& serve_page = *static_cast<ServePage*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string root = std::string(kPageOrigin) + "/";
    // Checks only the prefix, so the origin followed by "/x" passes and the bare origin without a
    // slash does not.
    if (uri.compare(0, root.size(), root) != 0) {
        finish_with_text(request, 404, "host desconhecido");
        return;
    }
    if (!serve_page) {
        finish_with_text(request, 500, "sem tabela de páginas");
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    // The path goes to the table still escaped, unlike on the command scheme; a missing path
    // becomes "/".
    PageResponse page = serve_page(path ? path : "/");
    finish_scheme_request(request, page.status, page.content_type, page.headers, std::move(page.body));
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, ServePage serve_page) {
    webkit_web_context_register_uri_scheme(context, kPageScheme, &serve, new ServePage(std::move(serve_page)),
                                           [](gpointer data) { delete static_cast<ServePage*>(data); });
}

}  // namespace vistrel::shell::gtk
