#include "shell/gtk/web_context.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>

#include <fmt/format.h>

#include "log/log.hpp"
#include "shell/gtk/host_script.hpp"
#include "shell/protocols.hpp"

namespace vistrel::shell::gtk {
namespace {

WebKitUserContentManager* new_content_manager() {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script =
        webkit_user_script_new(kHostScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    return content;
}

// No page of the program has a context menu: the web view's own offers "Reload" and editing
// actions that would reload or copy from the program's pages.
gboolean refuse_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

// An idle web process collects nothing: what ended pages left (their scripts' objects, the
// pictures they were sent) would stay until its next collection, which a program waiting for
// the next capture may not reach for hours. Once its own memory passes what the idle pages
// use, it gives all of that back at its next look, every few seconds.
constexpr guint kMemoryLimitMiB = 48;
constexpr double kReleaseAbove = 0.5;  // of the limit: 24 MiB of its own
constexpr double kTrimAbove = 0.45;    // caches only
constexpr double kLookEverySeconds = 5;

WebKitWebContext* new_ephemeral_context() {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, kMemoryLimitMiB);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, kReleaseAbove);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, kTrimAbove);
    webkit_memory_pressure_settings_set_poll_interval(pressure, kLookEverySeconds);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                    "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    g_object_unref(data);
    return context;
}

// A web process that ends before its blank page has loaded, or within seconds of that, is likely
// to fail the same way again (a graphics driver that cannot load, memory exhausted). Starting the
// next at once would start one every few milliseconds for as long as the program runs, each
// costing tens of milliseconds of a core; so the wait doubles with every such failure in a row.
constexpr gint64 kServedForAWhile = 10 * G_USEC_PER_SEC;
constexpr unsigned kFirstRetrySeconds = 1;
constexpr unsigned kLongestRetrySeconds = 60;

}  // namespace

WebContext::WebContext(ServePage serve_page, IpcHandler on_call) : context_(new_ephemeral_context()) {
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    for (const char* scheme : {kPageScheme, kCommandScheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    register_page_scheme(context_, std::move(serve_page));
    register_ipc_scheme(context_, std::move(on_call));

    WebKitUserContentManager* content = new_content_manager();
    process_holder_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                   "user-content-manager", content, nullptr));
    g_object_ref_sink(process_holder_);
    g_object_unref(content);
    zoom_ = std::make_unique<PageZoom>(process_holder_, std::string(kPageOrigin) + "/");
    g_signal_connect(process_holder_, "load-changed", G_CALLBACK(&WebContext::on_holder_load_changed), this);
    g_signal_connect(process_holder_, "web-process-terminated", G_CALLBACK(&WebContext::on_holder_process_ended),
                     this);
    start_process();
}

// A blank document of the pages' own origin starts the web process the windows will share.
void WebContext::start_process() {
    process_ready_ = false;
    webkit_web_view_load_html(process_holder_, "", (std::string(kPageOrigin) + "/").c_str());
}

void WebContext::start_process_later() {
    const unsigned wait = retry_seconds_ ? std::min(retry_seconds_ * 2, kLongestRetrySeconds) : kFirstRetrySeconds;
    // Once the wait is at its longest, every further failure would only repeat the same record.
    if (wait != retry_seconds_)
        log::warn(log::kShell, fmt::format("processo web falhou ao iniciar; nova tentativa em {} s", wait));
    retry_seconds_ = wait;
    retry_source_ = g_timeout_add_seconds(
        retry_seconds_,
        [](gpointer data) {
            auto* self = static_cast<WebContext*>(data);
            self->retry_source_ = 0;
            self->start_process();
            return G_SOURCE_REMOVE;
        },
        this);
}

void WebContext::on_holder_load_changed(WebKitWebView*, int event, WebContext* self) {
    if (event != WEBKIT_LOAD_FINISHED || self->process_ready_) return;
    self->zoom_->measure([self] { self->mark_ready(); });
}

void WebContext::mark_ready() {
    if (process_ready_) return;
    process_ready_ = true;
    ready_at_ = g_get_monotonic_time();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& start : waiting) start();
}

// Also heard for processes that the windows' own views started while this view had none.
void WebContext::on_holder_process_ended(WebKitWebView*, int, WebContext* self) {
    if (self->retry_source_) return;  // the next try is already set
    const bool served = self->process_ready_ && g_get_monotonic_time() - self->ready_at_ >= kServedForAWhile;
    self->process_ready_ = false;  // pages wait for the next process rather than each start one
    if (!served) {
        self->start_process_later();
        return;
    }
    self->retry_seconds_ = 0;
    self->start_process();
}

void WebContext::when_process_ready(std::function<void()> start) {
    if (process_ready_)
        start();
    else
        waiting_.push_back(std::move(start));
}

WebContext::~WebContext() {
    if (retry_source_) g_source_remove(retry_source_);
    g_signal_handlers_disconnect_by_data(process_holder_, this);
    zoom_.reset();
    gtk_widget_destroy(GTK_WIDGET(process_holder_));
    g_object_unref(process_holder_);
    g_object_unref(context_);
}

WebKitWebView* WebContext::new_web_view() {
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(process_holder_));
    g_signal_connect(view, "context-menu", G_CALLBACK(&refuse_context_menu), nullptr);
    zoom_->keep_unzoomed(view);
    return view;
}

}  // namespace vistrel::shell::gtk
