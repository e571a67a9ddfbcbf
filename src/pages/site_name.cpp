#include "commands/settings/site_name.hpp"

#include <memory>
#include <utility>

#include <curl/curl.h>

#include "uploader/deployment.hpp"

namespace vistrel::commands {

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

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

std::string site_host_name(std::string_view base_url) {
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(base_url).c_str(), 0) != CURLUE_OK) return {};
    char* host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return {};
    std::unique_ptr<char, CurlTextDeleter> owned(host);
    return owned ? std::string(owned.get()) : std::string();
}

std::string deployment_site_name() {
    auto deployment = uploader::load_deployment();
    return deployment ? site_host_name(deployment->base_url) : std::string();
}

std::string fill_site_name(std::string_view page_text, std::string_view host) {
    const std::string escaped = escape_html(host);
    std::string out;
    out.reserve(page_text.size());
    for (std::size_t from = 0;;) {
        const std::size_t at = page_text.find(kSiteNamePlaceholder, from);
        out.append(page_text.substr(from, at - from));
        if (at == std::string_view::npos) return out;
        out += escaped;
        from = at + kSiteNamePlaceholder.size();
    }
}

PageServer serving_site_name(PageServer serve) {
    return [serve = std::move(serve)](const std::string& path) {
        shell::PageResponse response = serve(path);
        const std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
        if (body.find(kSiteNamePlaceholder) == std::string_view::npos) return response;
        const std::string filled = fill_site_name(body, deployment_site_name());
        response.body.assign(filled.begin(), filled.end());
        return response;
    };
}

}  // namespace vistrel::commands
