#pragma once
// Answers a custom-scheme request: status, content type, headers and a body handed over
// without a copy.
#include <string>
#include <utility>
#include <vector>

#include "shell/types.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace vistrel::shell::gtk {

using Headers = std::vector<std::pair<std::string, std::string>>;

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                           const Headers& headers, Bytes body);

// A short plain-text answer (refusals, missing pages).
void finish_with_text(WebKitURISchemeRequest* request, int status, const std::string& text,
                      const Headers& headers = {});

}  // namespace vistrel::shell::gtk
