/*
 * Opens a URL with the desktop's default handler for its scheme. Each call uses a new launch
 * context with the configured environment variables unset.
 */
#include "shell/gtk/desktop/uri_opener.hpp"

#include <fmt/format.h>
#include <gio/gio.h>

#include <utility>

namespace vistrel::shell::desktop {
namespace {

class UriOpener final : public Opener {
public:
    explicit UriOpener(std::vector<std::string> left_out) : left_out_(std::move(left_out)) {}

    Result<void> open_url(const std::string& url) override {
        gchar* scheme = g_uri_parse_scheme(url.c_str());
        const bool has_scheme = scheme != nullptr;
        g_free(scheme);
        if (!has_scheme) return fail(fmt::format("\"{}\" não é uma URL", url));
        // A new context per call keeps the unset names confined to this launch.
        GAppLaunchContext* context = g_app_launch_context_new();
        for (const auto& name : left_out_) g_app_launch_context_unsetenv(context, name.c_str());
        GError* error = nullptr;
        const bool launched = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
        g_object_unref(context);
        if (launched) return {};
        // The GError can be null even when the launch fails, so a fallback text is used.
        std::string reason = error ? error->message : "falha desconhecida";
        g_clear_error(&error);
        return fail(fmt::format("não foi possível abrir {}: {}", url, reason));
    }

private:
    std::vector<std::string> left_out_;
};

}  // namespace

std::unique_ptr<Opener> make_uri_opener(std::vector<std::string> left_out) {
    return std::make_unique<UriOpener>(std::move(left_out));
}

}  // namespace vistrel::shell::desktop
