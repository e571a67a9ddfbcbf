#include "shell/gtk/native_window.hpp"

#include <cmath>

#include <webkit2/webkit2.h>

#include "shell/gtk/unmanaged_focus.hpp"

namespace vistrel::shell::gtk {
namespace {

int to_pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// An app-paintable window with an alpha visual starts from fully transparent pixels.
gboolean clear_background(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
}

// A window with no frame, no taskbar button and no resizing that stays above the rest is a
// surface over the desktop (a capture, a badge), not a window of the user's. The window manager
// is kept off it: a frame it put around it would take the clicks meant to pass through, and its
// rules on who may take the focus are for windows the user arranges.
bool floats_over_desktop(const WindowOptions& options) {
    return !options.decorations && options.always_on_top && options.skip_taskbar && !options.resizable;
}

const char* ending_of(WebKitWebProcessTerminationReason reason) {
    return reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "falhou"
           : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "excedeu o limite de memória"
                                                                : "foi encerrado";
}

// A load replaced by another one is cancelled, which is no loss.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer hooks) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
    static_cast<NativeWindowHooks*>(hooks)->page_lost(PageLoss::Cause::LoadFailed,
                                                     std::string(uri ? uri : "") + ": " + error->message, false);
    return TRUE;  // no error page: the program decides what becomes of the window
}

// A script run with this still runs in the page; only its value is dropped when it comes back.
// Read, that value would need a script engine of this process's own: several megabytes, made
// at the first capture and kept while captures follow.
GCancellable* answer_not_wanted() {
    static GCancellable* const cancelled = [] {
        GCancellable* made = g_cancellable_new();
        g_cancellable_cancel(made);
        return made;
    }();
    return cancelled;
}

}  // namespace

NativeWindow::NativeWindow(const WindowOptions& options, WebKitWebView* view, NativeWindowHooks hooks)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      view_(view),
      hooks_(std::move(hooks)),
      unmanaged_(floats_over_desktop(options)) {
    apply_options(options);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&NativeWindow::on_destroy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&NativeWindow::on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(&on_load_failed), &hooks_);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&NativeWindow::on_web_process_ended), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&NativeWindow::on_delete_request), this);
    // Before the window's own handling, which passes the key on to the page.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&NativeWindow::on_key), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(&NativeWindow::on_key), this);

    gtk_widget_realize(window_);
    if (unmanaged_) gdk_window_set_override_redirect(gtk_widget_get_window(window_), TRUE);
    // Every pointer movement reaches the page, not only the last one of each frame: a stroke
    // drawn at a mouse's rate keeps its shape.
    gdk_window_set_event_compression(gtk_widget_get_window(window_), FALSE);
    if (!options.minimizable || !options.maximizable) {
        // GDK_FUNC_ALL plus a function removes that function.
        int functions = GDK_FUNC_ALL;
        if (!options.minimizable) functions |= GDK_FUNC_MINIMIZE;
        if (!options.maximizable) functions |= GDK_FUNC_MAXIMIZE;
        gdk_window_set_functions(gtk_widget_get_window(window_), static_cast<GdkWMFunction>(functions));
    }
    if (!options.visible) return;
    if (options.transparent && !gdk_screen_is_composited(gtk_widget_get_screen(window_))) {
        if (options.shown_when_loaded_without_compositor && options.position && options.inner_size) {
            shown_when_loaded_ = ScreenArea{to_pixels(options.position->first), to_pixels(options.position->second),
                                            to_pixels(options.inner_size->first), to_pixels(options.inner_size->second)};
        } else {
            map_pending_ = true;
        }
        return;
    }
    gtk_widget_show(window_);
}

// A window shown once loaded waits for this: until its page has drawn it would show only the
// picture beneath it, so waiting costs nothing; and windows just closed over that area (a
// capture's, say) have had time to be replaced on the screen by what they covered, which the
// picture must show.
void NativeWindow::on_load_changed(WebKitWebView*, int event, NativeWindow* self) {
    if (event == WEBKIT_LOAD_COMMITTED) self->hooks_.page_gone();
    if (event != WEBKIT_LOAD_FINISHED) return;
    self->page_loaded_ = true;
    if (self->shown_when_loaded_) self->show();
}

void NativeWindow::on_web_process_ended(WebKitWebView*, int reason, NativeWindow* self) {
    self->hooks_.page_gone();
    self->hooks_.page_lost(PageLoss::Cause::ProcessEnded,
                           ending_of(static_cast<WebKitWebProcessTerminationReason>(reason)), self->page_loaded_);
}

void NativeWindow::take_picture_beneath() {
    const ScreenArea area = *shown_when_loaded_;
    shown_when_loaded_.reset();
    beneath_ = WindowBackdrop::copy_screen(gtk_widget_get_window(window_), area.x, area.y, area.width, area.height);
}

// Where the screen cannot show through, the picture of what lay beneath goes behind whatever the
// page left transparent, once the page has drawn (it replaces rather than blends its pixels).
int NativeWindow::draw_backdrop(GtkWidget*, cairo_t* cr, NativeWindow* self) {
    if (self->capture_) self->capture_->paint_beneath(cr);
    if (self->beneath_) self->beneath_->paint_beneath(cr);
    return FALSE;
}

void NativeWindow::apply_options(const WindowOptions& options) {
    GtkWindow* window = GTK_WINDOW(window_);
    if (options.title) gtk_window_set_title(window, options.title->c_str());
    if (options.transparent) {
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)))
            gtk_widget_set_visual(window_, rgba);
        gtk_widget_set_app_paintable(window_, TRUE);
        g_signal_connect(window_, "draw", G_CALLBACK(&clear_background), nullptr);
        g_signal_connect_after(window_, "draw", G_CALLBACK(&NativeWindow::draw_backdrop), this);
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view_, &clear);
    }
    gtk_window_set_decorated(window, options.decorations);
    gtk_window_set_keep_above(window, options.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, options.skip_taskbar);
    gtk_window_set_resizable(window, options.resizable);
    gtk_window_set_focus_on_map(window, options.focused);
    gtk_window_set_accept_focus(window, options.focusable);
    // No shadow to remove on X11: the window has no client-side decorations, and a shadow
    // drawn by the window manager or compositor is not the program's to switch off.
    if (options.position) gtk_window_move(window, to_pixels(options.position->first), to_pixels(options.position->second));
    if (options.inner_size) {
        const int width = to_pixels(options.inner_size->first);
        const int height = to_pixels(options.inner_size->second);
        gtk_window_set_default_size(window, width, height);
        // A window that cannot be resized takes the size of what it holds.
        if (!options.resizable) gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    }
}

NativeWindow::~NativeWindow() {
    if (!window_) return;
    let_go_of_focus();
    disconnect_view();
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
}

int NativeWindow::on_delete_request(GtkWidget*, void*, NativeWindow* self) {
    self->outside_end_ = PageLoss::Cause::ClosedFromOutside;
    return FALSE;  // GTK goes on and destroys the window
}

// The view may outlive this object while others still hold a reference to it: none of
// its handlers may reach this object or its hooks afterwards.
void NativeWindow::disconnect_view() {
    g_signal_handlers_disconnect_by_data(view_, &hooks_);
    g_signal_handlers_disconnect_by_data(view_, this);
}

void NativeWindow::on_destroy(GtkWidget*, NativeWindow* self) {
    self->disconnect_view();
    self->window_ = nullptr;
    self->view_ = nullptr;
    if (!self->closing_by_program_) self->hooks_.page_lost(self->outside_end_, "", self->page_loaded_);
    // May delete `self`: nothing below this line.
    self->hooks_.destroyed();
}

std::string NativeWindow::current_uri() const {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri ? uri : "";
}

void NativeWindow::load(const std::string& uri) {
    if (view_) webkit_web_view_load_uri(view_, uri.c_str());
}

void NativeWindow::show() {
    if (shown_when_loaded_) take_picture_beneath();
    map_pending_ = false;
    mapped_for_backdrop_ = false;
    gtk_widget_show(window_);
}

void NativeWindow::hide() {
    shown_when_loaded_.reset();
    map_pending_ = false;
    mapped_for_backdrop_ = false;
    let_go_of_focus();
    gtk_widget_hide(window_);
}

void NativeWindow::focus() {
    if (shown_when_loaded_) take_picture_beneath();
    map_pending_ = false;
    if (!unmanaged_) {
        gtk_window_present(GTK_WINDOW(window_));
        gdk_window_raise(gtk_widget_get_window(window_));
        return;
    }
    gtk_widget_show(window_);
    take_focus(gtk_widget_get_window(window_));
}

void NativeWindow::let_go_of_focus() {
    if (unmanaged_) give_back_focus(gtk_widget_get_window(window_));
}

void NativeWindow::set_click_through(bool on) {
    GdkWindow* window = gtk_widget_get_window(window_);
    click_through_ = on;
    if (on) {
        cairo_region_t* nothing = cairo_region_create();
        gdk_window_input_shape_combine_region(window, nothing, 0, 0);
        cairo_region_destroy(nothing);
        let_go_of_focus();  // nor the keys
        return;
    }
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
    if (map_pending_) show();
}

void NativeWindow::close() {
    closing_by_program_ = true;
    let_go_of_focus();
    gtk_widget_destroy(window_);
}

bool NativeWindow::set_backdrop(const ServerPicture& picture, double dim) {
    auto backdrop = WindowBackdrop::make(gtk_widget_get_window(window_), picture, dim);
    if (!backdrop) return false;
    capture_ = std::move(backdrop);
    capture_->install(gtk_widget_get_window(window_));
    if (map_pending_) {
        show();
        // The toolkit takes the X window's background away as it maps it: put back, it is on the
        // screen the moment the map is.
        capture_->install(gtk_widget_get_window(window_));
        mapped_for_backdrop_ = true;
        return true;
    }
    gtk_widget_queue_draw(window_);
    return true;
}

void NativeWindow::clear_backdrop() {
    WindowBackdrop::uninstall(gtk_widget_get_window(window_));
    capture_.reset();
    if (!mapped_for_backdrop_) {
        gtk_widget_queue_draw(window_);
        return;
    }
    hide();
    map_pending_ = true;
}

void NativeWindow::undim_backdrop() {
    if (!capture_) return;
    capture_->undim();
    gtk_widget_queue_draw(window_);
}

void NativeWindow::hold_keys(std::function<void()> on_escape) { held_escape_ = std::move(on_escape); }

void NativeWindow::release_keys() { held_escape_ = nullptr; }

int NativeWindow::on_key(GtkWidget*, void* event, NativeWindow* self) {
    if (!self->held_escape_) return FALSE;
    const auto* key = static_cast<const GdkEventKey*>(event);
    if (key->type == GDK_KEY_PRESS && key->keyval == GDK_KEY_Escape) self->held_escape_();
    return TRUE;
}

void NativeWindow::evaluate(const std::string& script) {
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        answer_not_wanted(), nullptr, nullptr);
}

}  // namespace vistrel::shell::gtk
