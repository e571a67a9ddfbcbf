/*
 * Fills the site-name placeholder into served bodies. fill_site_name replaces every occurrence
 * with the HTML-escaped host. serving_site_name wraps another page server so that its responses
 * are filled after they are produced.
 */
#include "pages/site_name.hpp"

#include <utility>

namespace vistrel::pages {

namespace {

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string fill_site_name(std::string_view page_text, std::string_view host) {
    const std::string escaped = escape_html(host);
    std::string out;
    out.reserve(page_text.size());
    for (std::size_t from = 0;;) {
        const std::size_t at = page_text.find(kSiteNamePlaceholder, from);
        // At npos the count runs past the end, so the rest of the text is copied before returning.
        // Example: "a__HOST_SITE_NAME__b" with host "x<y" gives "ax&lt;yb".
        out.append(page_text.substr(from, at - from));
        if (at == std::string_view::npos) return out;
        out += escaped;
        from = at + kSiteNamePlaceholder.size();
    }
}

PageServer serving_site_name(PageServer serve, SiteName site_name) {
    return [serve = std::move(serve), site_name = std::move(site_name)](const std::string& path) {
        shell::PageResponse response = serve(path);
        const std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
        // site_name is called only for bodies that contain the placeholder, whatever their content
        // type. Status and headers pass through unchanged.
        if (body.find(kSiteNamePlaceholder) == std::string_view::npos) return response;
        const std::string filled = fill_site_name(body, site_name());
        response.body.assign(filled.begin(), filled.end());
        return response;
    };
}

}  // namespace vistrel::pages
