#pragma once
// Pages are laid out in CSS pixels of one device pixel ÷ the monitor's scale factor. The web
// engine zooms every page by a factor of its own instead: the font resolution ÷ 96 (Xft.dpi 120
// gives 1.25, 192 gives 2), or, for pages sharing a process that has no render device, the
// primary monitor's physical dpi ÷ 96 ÷ scale (a 15.6" full-HD panel gives 1.48). The factor
// cannot be read, and which of the two applies depends on the engine's version and the machine;
// so a hidden page of a known width, in a view made like the windows' own, reports the width the
// engine lays it out at, once and again whenever that changes. Every view gets the inverse
// factor as its zoom level.
#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GParamSpec GParamSpec;
typedef struct _GObject GObject;
typedef struct _GError GError;

namespace vistrel::shell::gtk {

class PageZoom {
public:
    // `related`: the view whose process the measured page and the windows' pages share.
    PageZoom(WebKitWebView* related, std::string base_uri);
    ~PageZoom();
    PageZoom(const PageZoom&) = delete;
    PageZoom& operator=(const PageZoom&) = delete;

    // Loads the measuring page into the current web process; `measured` runs once its width is
    // known, or once the page failed to load.
    void measure(std::function<void()> measured);
    // Zooms `view` so that its pages are not zoomed, now and whenever the engine's factor changes.
    void keep_unzoomed(WebKitWebView* view);

private:
    static void on_title(WebKitWebView* meter, GParamSpec*, PageZoom* self);
    static int on_load_failed(WebKitWebView* meter, int event, char* uri, GError* error, PageZoom* self);
    static void on_view_gone(void* self, GObject* view);
    void apply(WebKitWebView* view) const;

    GtkWidget* window_;
    WebKitWebView* meter_;
    std::string base_uri_;
    double zoom_ = 1.0;
    std::vector<WebKitWebView*> views_;
    std::function<void()> measured_;
};

}  // namespace vistrel::shell::gtk
