#include "shell/gtk/desktop/uri_opener.hpp"

#include <fmt/format.h>
#include <gio/gio.h>

namespace vistrel::shell::desktop {
namespace {

class UriOpener final : public Opener {
public:
    Result<void> open_url(const std::string& url) override {
        gchar* scheme = g_uri_parse_scheme(url.c_str());
        const bool has_scheme = scheme != nullptr;
        g_free(scheme);
        if (!has_scheme) return fail(fmt::format("\"{}\" não é uma URL", url));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
        std::string reason = error ? error->message : "falha desconhecida";
        g_clear_error(&error);
        return fail(fmt::format("não foi possível abrir {}: {}", url, reason));
    }
};

}  // namespace

std::unique_ptr<Opener> make_uri_opener() { return std::make_unique<UriOpener>(); }

}  // namespace vistrel::shell::desktop
