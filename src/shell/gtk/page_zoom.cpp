#include "shell/gtk/page_zoom.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vistrel::shell::gtk {
namespace {

constexpr int kMeterWidth = 1000;  // logical pixels; its page's width in CSS pixels is 1000 ÷ the factor

// The title carries the width as a fraction: an integral innerWidth would be a pixel off at 4K.
constexpr const char* kMeterPage =
    "<script>const report = () => { document.title = String(visualViewport.width); };"
    "report(); addEventListener('resize', report);</script>";

double measured_zoom(WebKitWebView* meter) {
    const char* title = webkit_web_view_get_title(meter);
    if (!title || !*title) return 0;
    const double width = std::strtod(title, nullptr);
    return std::isfinite(width) && width > 0 ? width / kMeterWidth : 0;
}

}  // namespace

PageZoom::PageZoom(WebKitWebView* related, std::string base_uri)
    : window_(gtk_offscreen_window_new()),
      meter_(WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(related))),
      base_uri_(std::move(base_uri)) {
    gtk_widget_set_size_request(GTK_WIDGET(meter_), kMeterWidth, 1);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(meter_));
    gtk_widget_show_all(window_);
    g_signal_connect(meter_, "notify::title", G_CALLBACK(&PageZoom::on_title), this);
    g_signal_connect(meter_, "load-failed", G_CALLBACK(&PageZoom::on_load_failed), this);
}

PageZoom::~PageZoom() {
    for (WebKitWebView* view : views_) g_object_weak_unref(G_OBJECT(view), &PageZoom::on_view_gone, this);
    g_signal_handlers_disconnect_by_data(meter_, this);
    gtk_widget_destroy(window_);
}

void PageZoom::measure(std::function<void()> measured) {
    measured_ = std::move(measured);
    webkit_web_view_load_html(meter_, kMeterPage, base_uri_.c_str());
}

void PageZoom::keep_unzoomed(WebKitWebView* view) {
    views_.push_back(view);
    g_object_weak_ref(G_OBJECT(view), &PageZoom::on_view_gone, this);
    apply(view);
}

void PageZoom::apply(WebKitWebView* view) const { webkit_web_view_set_zoom_level(view, zoom_); }

// The title empties when the page is loaded again; only a width counts.
void PageZoom::on_title(WebKitWebView* meter, GParamSpec*, PageZoom* self) {
    const double zoom = measured_zoom(meter);
    if (zoom <= 0) return;
    if (zoom != self->zoom_) {
        self->zoom_ = zoom;
        for (WebKitWebView* view : self->views_) self->apply(view);
    }
    if (auto measured = std::exchange(self->measured_, nullptr)) measured();
}

// A measuring page that failed must not hold the pages back: they load with the zoom last known.
// A load replaced by the next measurement is no failure.
int PageZoom::on_load_failed(WebKitWebView*, int, char*, GError* error, PageZoom* self) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
    if (auto measured = std::exchange(self->measured_, nullptr)) measured();
    return FALSE;
}

void PageZoom::on_view_gone(void* self, GObject* view) {
    auto& views = static_cast<PageZoom*>(self)->views_;
    views.erase(std::remove(views.begin(), views.end(), reinterpret_cast<WebKitWebView*>(view)), views.end());
}

}  // namespace vistrel::shell::gtk
