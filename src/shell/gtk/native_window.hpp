#pragma once
// One program window: a GtkWindow holding one web view, with its creation options applied.
// Main thread only.
//
// A transparent window needs a compositing manager; without one X shows it black. So when the
// screen is not composited, a transparent window created visible is realised and its page
// loaded, but it is mapped only once shown, focused or made to take the pointer again (its page
// asks to be shown); one whose page draws at once is mapped once its page has loaded, over a
// picture of the screen beneath it taken just before. With a compositor it is mapped at once.
//
// A window with no frame, no taskbar button and no resizing that stays on top (a capture, a
// badge) is kept from the window manager (override-redirect): it is never framed, and it takes
// the keyboard focus itself when focused, handing it back when it closes, hides or lets the
// pointer through.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/window_backdrop.hpp"
#include "shell/platform.hpp"
#include "shell/window_builder.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vistrel::shell::gtk {

struct NativeWindowHooks {
    std::function<void()> destroyed;      // the window is gone, whoever closed it
    // Its page is gone: a new document was committed in its web view, or its web process ended.
    std::function<void()> page_gone;
    // Its page stopped serving without the program asking (see PageLoss); before `destroyed`
    // when the window went from outside.
    std::function<void(PageLoss::Cause cause, const std::string& detail, bool page_had_loaded)> page_lost;
};

class NativeWindow {
public:
    // Takes the floating reference of `view`.
    NativeWindow(const WindowOptions& options, WebKitWebView* view, NativeWindowHooks hooks);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    WebKitWebView* view() const { return view_; }
    // The URI of the document the web view shows now.
    std::string current_uri() const;

    void load(const std::string& uri);
    void show();
    void hide();
    void focus();
    // On: the pointer passes through (empty input shape). Off: the whole window takes it again.
    void set_click_through(bool on);
    bool click_through() const { return click_through_; }
    void close();
    // Draws `picture`, darkened by `dim` (see WindowBackdrop), beneath the page until the window
    // closes, and maps a window that waits unmapped: the page may be transparent meanwhile.
    // False, changing nothing, when the server cannot draw it.
    bool set_backdrop(const ServerPicture& picture, double dim);
    // Back to the page alone; a window mapped for the backdrop waits unmapped again.
    void clear_backdrop();
    // The backdrop without its dim, from the window's next redraw on.
    void undim_backdrop();
    // Keys pressed on the window stop here until release_keys: Escape runs `on_escape` (which
    // must not close the window from within the key's handling), every other key is dropped.
    void hold_keys(std::function<void()> on_escape);
    void release_keys();
    // Runs `script` in the page's main world, not waiting for it.
    void evaluate(const std::string& script);

private:
    static void on_destroy(GtkWidget* widget, NativeWindow* self);
    static int on_delete_request(GtkWidget* widget, void* event, NativeWindow* self);
    static int draw_backdrop(GtkWidget* widget, cairo_t* cr, NativeWindow* self);
    static int on_key(GtkWidget* widget, void* event, NativeWindow* self);
    static void on_load_changed(WebKitWebView* view, int event, NativeWindow* self);
    static void on_web_process_ended(WebKitWebView* view, int reason, NativeWindow* self);
    // Takes the picture of the screen beneath the window, for a window shown once loaded.
    void take_picture_beneath();
    void apply_options(const WindowOptions& options);
    // An unmanaged window that has the focus hands it back to the user's window that had it.
    void let_go_of_focus();
    void disconnect_view();

    GtkWidget* window_;
    WebKitWebView* view_;
    NativeWindowHooks hooks_;
    const bool unmanaged_;  // override-redirect: no window manager frames, stacks or focuses it
    bool map_pending_ = false;
    bool click_through_ = false;
    bool page_loaded_ = false;  // a load of its page has finished
    struct ScreenArea {
        int x, y, width, height;
    };
    std::optional<ScreenArea> shown_when_loaded_;  // mapped with a picture of this area once loaded
    // Who ends the window: the program (close() or the destructor; not a loss), a close
    // request from outside (what a window manager sends for Alt+F4), or else someone who
    // destroyed it outright.
    bool closing_by_program_ = false;
    PageLoss::Cause outside_end_ = PageLoss::Cause::DestroyedFromOutside;
    std::unique_ptr<WindowBackdrop> beneath_;  // what lay beneath, drawn where the page is transparent
    bool mapped_for_backdrop_ = false;
    std::unique_ptr<WindowBackdrop> capture_;  // a capture the program put beneath the page
    std::function<void()> held_escape_;  // set while keys stop here: what Escape runs
};

}  // namespace vistrel::shell::gtk
