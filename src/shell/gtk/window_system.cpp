/*
 * Keeps the GTK windows of web views by label and runs each operation on the main thread through
 * run_on_main_thread, so a caller on another thread waits for its result. Two registries hold the
 * windows: windows_ maps labels to NativeWindow objects and is touched only on the main thread,
 * while labels_ is a mutex-guarded set that lets window_exists and window_labels answer from any
 * thread. Windows can be built only after attach has made the shared WebContext, and each window's
 * hooks feed forget, the bridge and the page-loss handler. Closing the last window posts an exit
 * request, and every capture goes through one lazily made RootCapture guarded by screen_read_.
 */
#include "shell/gtk/window_system.hpp"

#include <fmt/format.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "shell/gtk/frozen_input.hpp"
#include "shell/gtk/outside_destruction.hpp"
#include "shell/gtk/upload_memory.hpp"
#include "shell/protocols.hpp"
#include "shell/run_on_main_thread.hpp"

namespace vistrel::shell::gtk {
namespace {

void set_default_icon(const RgbaPixels& icon) {
    // Sets no icon when either side is zero or the buffer is shorter than width × height × 4
    // bytes; a 16 × 16 icon needs at least 1024. The product is taken in std::size_t.
    if (icon.width == 0 || icon.height == 0 || icon.bytes.size() < std::size_t{icon.width} * icon.height * 4) return;
    GBytes* pixels = g_bytes_new(icon.bytes.data(), icon.bytes.size());
    // Tightly packed RGBA rows: alpha on, 8 bits per channel, row stride width × 4.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    gtk_window_set_default_icon(pixbuf);
    // gtk_window_set_default_icon takes its own reference, so the references made here are
    // dropped.
    g_object_unref(pixbuf);
    g_bytes_unref(pixels);
}

// The not-found error shared by with_window and capture_beneath_window.
Result<void> missing(const std::string& label) { return fail(fmt::format("janela {} não encontrada", label)); }

}  // namespace

// The bridge receives this object twice, once as the WindowSystem it drives and once as the
// PageBackend that runs its scripts.
GtkWindowSystem::GtkWindowSystem(GtkEventLoop& loop) : loop_(loop), bridge_(loop, *this, *this) {}

GtkWindowSystem::~GtkWindowSystem() {
    // The windows, whose web views came from web_, go before the web context is reset.
    windows_.clear();
    web_.reset();
}

void GtkWindowSystem::attach(PageHost host) {
    // The bridge takes the dispatcher and admission check first, because requests can arrive as
    // soon as the web context exists.
    bridge_.attach(host);
    set_default_icon(host.default_icon);
    survive_windows_destroyed_from_outside();
    // serve_page is moved out last, after every other field of host has been read.
    web_ = std::make_unique<WebContext>(std::move(host.serve_page),
                                        [this](WebKitWebView* view, PageRequest request, PageReply reply) {
                                            on_page_request(view, std::move(request), std::move(reply));
                                        });
}

Result<void> GtkWindowSystem::build_webview_window(const WindowOptions& options) {
    // options is captured by reference, which holds because run_on_main_thread makes the caller
    // wait.
    return run_on_main_thread(loop_, [this, &options] { return build_on_main(options); });
}

Result<void> GtkWindowSystem::build_on_main(const WindowOptions& options) {
    // Fails until attach has made the web context; an empty or duplicate label fails too.
    if (!web_) return fail("o sistema de janelas ainda não foi ligado ao programa");
    if (options.label.empty()) return fail("uma janela precisa de um rótulo");
    {
        std::lock_guard lock(labels_mutex_);
        // The label is reserved under the lock before the window exists, so window_exists on
        // another thread already reports it.
        if (!labels_.insert(options.label).second)
            return fail(fmt::format("já existe uma janela com o rótulo {}", options.label));
    }
    // A copy, because the hooks outlive options.
    const std::string label = options.label;
    // The first hook drops the window from both registries, the second tells the bridge the page
    // is gone while the window stays, and the third reports a page loss with this label, only if a
    // handler is set.
    NativeWindowHooks hooks{
        [this, label] { forget(label); },
        [this, label] { bridge_.page_gone(label); },
        [this, label](PageLoss::Cause cause, const std::string& detail, bool page_had_loaded) {
            if (on_page_loss_) on_page_loss_(PageLoss{cause, label, detail, page_had_loaded});
        },
    };
    auto window = std::make_shared<NativeWindow>(options, web_->new_web_view(), std::move(hooks));
    windows_.emplace(label, window);
    bridge_.page_opened(label);
    // Loading waits for the shared web process. The weak pointer keeps a window closed in the
    // meantime from being kept alive or loaded.
    web_->when_process_ready([weak = std::weak_ptr<NativeWindow>(window), url = page_url(options.page)] {
        if (auto alive = weak.lock()) alive->load(url);
    });
    return {};
}

void GtkWindowSystem::set_page_loss_handler(std::function<void(const PageLoss&)> handler) {
    on_page_loss_ = std::move(handler);
}

bool GtkWindowSystem::window_exists(const std::string& label) const {
    std::lock_guard lock(labels_mutex_);
    // Safe from any thread: only labels_ is read, under its mutex.
    return labels_.count(label) > 0;
}

std::vector<std::string> GtkWindowSystem::window_labels() const {
    std::lock_guard lock(labels_mutex_);
    // Sorted, because labels_ is a std::set.
    return {labels_.begin(), labels_.end()};
}

// Main thread only; null when no window has the label.
GtkWindowSystem::WindowPtr GtkWindowSystem::find(const std::string& label) const {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

// The order is: drop the window, let the bridge discard the page's token and events, then free the
// label for reuse.
void GtkWindowSystem::forget(std::string label) {
    windows_.erase(label);
    bridge_.page_closed(label);
    {
        std::lock_guard lock(labels_mutex_);
        labels_.erase(label);
    }
    // After the last window closes, an exit request is posted. It runs later from the loop, not
    // inside the hook that is closing the window.
    if (windows_.empty()) loop_.post([this] { loop_.raise_exit_request(std::nullopt); });
    release_upload_memory_soon();
}

// A closed window needs no more of the memory that carried its pictures to the display; what
// other windows still use stays.
void GtkWindowSystem::release_upload_memory_soon() {
    // Several closes in one loop turn post a single release. The flag is cleared inside the task,
    // so a later close can post again.
    if (upload_release_posted_) return;
    upload_release_posted_ = true;
    loop_.post([this] {
        upload_release_posted_ = false;
        release_idle_upload_memory(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
    });
}

template <typename F>
Result<void> GtkWindowSystem::with_window(const std::string& label, F change) {
    // label and change are captured by reference, which holds because the caller waits on
    // run_on_main_thread.
    return run_on_main_thread(loop_, [this, &label, &change]() -> Result<void> {
        auto window = find(label);
        if (!window) return missing(label);
        // change runs only on a window that was found; an unknown label yields the not-found error
        // instead.
        change(*window);
        return {};
    });
}

Result<void> GtkWindowSystem::close_window(const std::string& label) {
    return with_window(label, [](NativeWindow& window) { window.close(); });
}

Result<void> GtkWindowSystem::show_window(const std::string& label) {
    return with_window(label, [](NativeWindow& window) { window.show(); });
}

Result<void> GtkWindowSystem::hide_window(const std::string& label) {
    return with_window(label, [](NativeWindow& window) { window.hide(); });
}

Result<void> GtkWindowSystem::focus_window(const std::string& label) {
    return with_window(label, [](NativeWindow& window) {
        window.focus();
        // A window that takes the mouse and now the keys as well is where input a trigger froze
        // goes on: a capture's overlays made anew take it here, not beneath their capture.
        if (!window.click_through()) release_frozen_input(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
    });
}

Result<void> GtkWindowSystem::set_window_click_through(const std::string& label, bool on) {
    return with_window(label, [on](NativeWindow& window) { window.set_click_through(on); });
}

// screen_read_ is held for the whole call, through take_rgba, so release_capture_memory cannot
// reset the reader between reading and converting.
Result<RgbaPixels> GtkWindowSystem::capture_beneath_window(const std::string& label, const MonitorRecord& monitor,
                                                           double dim, const std::function<void()>& once_shown) {
    std::lock_guard lock(screen_read_);
    auto shown = run_on_main_thread(loop_, [&]() -> Result<void> {
        auto window = find(label);
        if (!window) return missing(label);
        GdkDisplay* display = gdk_display_get_default();
        // Made on the first capture and kept until release_capture_memory.
        if (!screen_reader_) screen_reader_ = std::make_unique<RootCapture>(gdk_x11_display_get_xdisplay(display));
        // A refused shared-memory segment is an X error on this display, which GDK would not let pass.
        gdk_x11_display_error_trap_push(display);
        auto read = screen_reader_->read(monitor.x, monitor.y, monitor.width, monitor.height);
        gdk_x11_display_error_trap_pop_ignored(display);
        if (!read) return fail(read.error());
        // The backdrop is the pixels just read, dimmed by dim; if the X server refuses to draw it,
        // the call fails.
        if (!window->set_backdrop(**read, dim))
            return fail(fmt::format("o servidor X não pôde desenhar a imagem sob a janela {}", label));
        // Runs on the main thread once the backdrop is set and before frozen input is let go.
        if (once_shown) once_shown();
        // Input a trigger froze goes on now, to the window that has just taken it.
        release_frozen_input(gdk_x11_display_get_xdisplay(display));
        return {};
    });
    if (!shown) return fail(shown.error());
    // The conversion to RGBA runs on the caller's thread, outside the main loop.
    return screen_reader_->take_rgba();
}

Result<void> GtkWindowSystem::clear_window_backdrop(const std::string& label) {
    return with_window(label, [](NativeWindow& window) { window.clear_backdrop(); });
}

Result<void> GtkWindowSystem::undim_window_backdrop(const std::string& label) {
    return with_window(label, [](NativeWindow& window) { window.undim_backdrop(); });
}

// Escape's handler runs from the loop, not within the key's handling: it may close the window.
Result<void> GtkWindowSystem::hold_window_keys(const std::string& label, std::function<void()> on_escape) {
    return with_window(label, [this, on_escape = std::move(on_escape)](NativeWindow& window) {
        // hold_keys gets a wrapper that only posts on_escape.
        window.hold_keys([this, on_escape] { loop_.post(on_escape); });
    });
}

Result<void> GtkWindowSystem::release_window_keys(const std::string& label) {
    return with_window(label, [](NativeWindow& window) { window.release_keys(); });
}

// The drawing library's upload memory goes as windows close (release_upload_memory_soon).
Result<void> GtkWindowSystem::release_capture_memory() {
    // Waits on screen_read_, so an ongoing capture finishes converting before its reader goes.
    std::lock_guard lock(screen_read_);
    return run_on_main_thread(loop_, [this] { screen_reader_.reset(); });
}

std::string GtkWindowSystem::page_uri(const std::string& label) const {
    auto window = find(label);
    // Empty when no window has the label, matching PageBackend's rule.
    return window ? window->current_uri() : "";
}

void GtkWindowSystem::evaluate_script(const std::string& label, const std::string& script) {
    // Does nothing when the window is gone.
    if (auto window = find(label)) window->evaluate(script);
}

void GtkWindowSystem::on_page_request(WebKitWebView* view, PageRequest request, PageReply reply) {
    std::optional<std::string> label;
    // Linear scan mapping a web view back to its label; an unknown view leaves label empty, and
    // the bridge refuses such a request.
    for (const auto& [candidate, window] : windows_)
        if (window->view() == view) label = candidate;
    bridge_.on_request(label, std::move(request), std::move(reply));
}

Result<void> GtkWindowSystem::emit_event_to_window(const std::string& label, const std::string& event,
                                                   const Json& payload) {
    // payload and event are captured by reference while the caller waits; the bridge's not-found
    // error passes through.
    return run_on_main_thread(loop_, [&] { return bridge_.emit_to_window(label, event, payload); });
}

Result<void> GtkWindowSystem::emit_event_to_all(const std::string& event, const Json& payload) {
    return run_on_main_thread(loop_, [&]() -> Result<void> {
        bridge_.emit_to_all(event, payload);
        return {};
    });
}

}  // namespace vistrel::shell::gtk
