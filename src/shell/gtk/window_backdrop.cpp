/*
 * Builds a window's backdrop as a pixmap on the X server, in one of two ways. One is a picture put
 * into a pixmap of its own depth, then composited through XRender into the window visual's format,
 * with an optional layer of black. The other is a copy of a screen area that includes the windows
 * on it. Either pixmap is wrapped in a cairo xlib surface at the window's scale. paint_beneath
 * draws that surface under what a context already holds, and install makes the pixmap the X
 * window's background. A dimmed picture keeps its sent pixmap so undim can draw it again without
 * the layer; the destructor frees that pixmap, the surface and then the backdrop pixmap.
 */
#include "shell/gtk/window_backdrop.hpp"

#include <bit>
#include <cmath>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace vistrel::shell::gtk {
namespace {

// Looks for a direct XRender format of `depth` whose red, green and blue channels sit at the
// shifts of the layout's masks; for example, a red mask of 0xFF0000 gives a shift of 16. The alpha
// mask is among the fields matched but is left at zero, so only formats without alpha qualify. The
// result is null when the server has no such format.
XRenderPictFormat* render_format(Display* display, int depth, const PixelLayout& layout) {
    XRenderPictFormat wanted{};
    wanted.type = PictTypeDirect;
    wanted.depth = depth;
    wanted.direct.red = static_cast<short>(std::countr_zero(layout.red_mask));
    wanted.direct.green = static_cast<short>(std::countr_zero(layout.green_mask));
    wanted.direct.blue = static_cast<short>(std::countr_zero(layout.blue_mask));
    // Every channel is taken as eight bits wide; only its shift comes from the layout.
    wanted.direct.redMask = wanted.direct.greenMask = wanted.direct.blueMask = 0xFF;
    constexpr unsigned long kFields = PictFormatType | PictFormatDepth | PictFormatRed | PictFormatRedMask |
                                      PictFormatGreen | PictFormatGreenMask | PictFormatBlue | PictFormatBlueMask |
                                      PictFormatAlphaMask;
    return XRenderFindFormat(display, kFields, &wanted, 0);
}

// `source` into `target` made opaque, then the layer of black over it, as the server draws.
void draw_dimmed(Display* display, Pixmap source, XRenderPictFormat* source_format, Pixmap target,
                 XRenderPictFormat* target_format, unsigned width, unsigned height, double dim) {
    const Picture from = XRenderCreatePicture(display, source, source_format, 0, nullptr);
    const Picture to = XRenderCreatePicture(display, target, target_format, 0, nullptr);
    // PictOpSrc replaces the target's pixels and converts them from the source format into the
    // window's format.
    XRenderComposite(display, PictOpSrc, from, None, to, 0, 0, 0, 0, 0, 0, width, height);
    if (dim > 0) {
        // The opacity scales dim to 16 bits: a dim of 0.5 gives lround(32767.5) = 32768, and with
        // a colour of zero, Over darkens the pixels by that fraction.
        const XRenderColor shade{0, 0, 0, static_cast<unsigned short>(std::lround(dim * 0xFFFF))};
        XRenderFillRectangle(display, PictOpOver, to, &shade, 0, 0, width, height);
    }
    XRenderFreePicture(display, to);
    XRenderFreePicture(display, from);
}

}  // namespace

std::unique_ptr<WindowBackdrop> WindowBackdrop::make(GdkWindow* window, const ServerPicture& picture, double dim) {
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Window xid = GDK_WINDOW_XID(window);
    GdkVisual* visual = gdk_window_get_visual(window);
    XRenderPictFormat* source_format = render_format(display, picture.depth(), picture.layout());
    XRenderPictFormat* window_format = XRenderFindVisualFormat(display, GDK_VISUAL_XVISUAL(visual));
    const unsigned width = picture.width();
    const unsigned height = picture.height();
    // Returns null before any server resource exists when either format is missing or the picture
    // is empty.
    if (!source_format || !window_format || width == 0 || height == 0) return nullptr;
    // This pixmap takes the picture's own depth rather than the window's, so that put writes into
    // a pixmap matching the picture; the window-depth pixmap below gets the converted result.
    const Pixmap sent = XCreatePixmap(display, xid, width, height, static_cast<unsigned>(picture.depth()));
    GC gc = XCreateGC(display, sent, 0, nullptr);
    const bool put = picture.put(display, sent, gc);
    XFreeGC(display, gc);
    // On a failed put, only the sent pixmap has been made, so it is the only thing freed.
    if (!put) {
        XFreePixmap(display, sent);
        return nullptr;
    }
    const Pixmap pixmap =
        XCreatePixmap(display, xid, width, height, static_cast<unsigned>(gdk_visual_get_depth(visual)));
    draw_dimmed(display, sent, source_format, pixmap, window_format, width, height, dim);
    auto backdrop = std::unique_ptr<WindowBackdrop>(new WindowBackdrop(display, pixmap, visual,
                                                                       static_cast<int>(width),
                                                                       static_cast<int>(height),
                                                                       gdk_window_get_scale_factor(window)));
    // With a dim, the sent pixmap and both formats are kept so undim can draw again at dim 0;
    // without one, the pixmap is released at once.
    if (dim > 0)
        backdrop->undimmed_ = Undimmed{sent, source_format, window_format, width, height};
    else
        XFreePixmap(display, sent);  // once the server has drawn with it: it takes requests in order
    return backdrop;
}

// Copied within the server: a read through the toolkit would leave a picture of the whole
// screen in this process for as long as the program runs.
std::unique_ptr<WindowBackdrop> WindowBackdrop::copy_screen(GdkWindow* window, int x, int y, int width, int height) {
    // Sizes of zero or less give null. Otherwise the area is scaled to device pixels: at scale 2,
    // a 100x50 area at (10, 20) copies 200x100 pixels from (20, 40).
    if (width <= 0 || height <= 0) return nullptr;
    GdkWindow* root = gdk_screen_get_root_window(gdk_window_get_screen(window));
    GdkVisual* visual = gdk_window_get_visual(root);
    const int scale = gdk_window_get_scale_factor(root);
    Display* display = GDK_WINDOW_XDISPLAY(root);
    const Window screen = GDK_WINDOW_XID(root);
    const Pixmap pixmap = XCreatePixmap(display, screen, static_cast<unsigned>(width * scale),
                                        static_cast<unsigned>(height * scale),
                                        static_cast<unsigned>(gdk_visual_get_depth(visual)));
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;  // the windows on the screen, not the bare root
    GC gc = XCreateGC(display, pixmap, GCSubwindowMode, &values);
    XCopyArea(display, screen, pixmap, gc, x * scale, y * scale, static_cast<unsigned>(width * scale),
              static_cast<unsigned>(height * scale), 0, 0);
    XFreeGC(display, gc);
    // The size is in device pixels and the scale is the root's, so cairo draws the backdrop back
    // at the toolkit's size.
    return std::unique_ptr<WindowBackdrop>(
        new WindowBackdrop(display, pixmap, visual, width * scale, height * scale, scale));
}

WindowBackdrop::WindowBackdrop(Display* display, unsigned long pixmap, GdkVisual* visual, int width, int height,
                               int scale)
    : display_(display), pixmap_(pixmap) {
    // cairo does not own pixmap_, so the destructor frees the pixmap itself, after destroying the
    // surface.
    surface_ = cairo_xlib_surface_create(display_, pixmap_, GDK_VISUAL_XVISUAL(visual), width, height);
    // The device scale lets callers draw in toolkit units: a pixmap 200 pixels wide at scale 2
    // covers 100 units.
    cairo_surface_set_device_scale(surface_, scale, scale);
}

WindowBackdrop::~WindowBackdrop() {
    // The undimmed pixmap exists only for a picture made with a dim that has not yet been
    // undimmed.
    if (undimmed_) XFreePixmap(display_, undimmed_->pixmap);
    cairo_surface_destroy(surface_);
    XFreePixmap(display_, pixmap_);
}

void WindowBackdrop::paint_beneath(cairo_t* cr) const {
    // Saving and restoring keeps the caller's operator and source as they were.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Drawn again in place, with no clearing of the window: the server would show the picture
// without the page's dim over it until the toolkit's next redraw.
void WindowBackdrop::undim() {
    if (!undimmed_) return;
    // cairo's pending drawing reaches pixmap_ before the server draws into it directly; mark_dirty
    // afterwards tells cairo that the pixels changed outside it.
    cairo_surface_flush(surface_);
    // A dim of 0 skips the black layer, so the sent pixels replace the dimmed ones over the whole
    // pixmap.
    draw_dimmed(display_, undimmed_->pixmap, undimmed_->source_format, pixmap_, undimmed_->target_format,
                undimmed_->width, undimmed_->height, 0);
    // Once the pixmap is freed and the optional is emptied, any later call returns at once.
    XFreePixmap(display_, undimmed_->pixmap);
    undimmed_.reset();
    cairo_surface_mark_dirty(surface_);
}

void WindowBackdrop::install(GdkWindow* window) const {
    Display* display = GDK_WINDOW_XDISPLAY(window);
    // From now on, the server itself paints exposed parts of the window with pixmap_.
    XSetWindowBackgroundPixmap(display, GDK_WINDOW_XID(window), pixmap_);
    XClearWindow(display, GDK_WINDOW_XID(window));  // nothing happens while unmapped
    // The requests are sent now rather than at the toolkit's next flush.
    XFlush(display);
}

void WindowBackdrop::uninstall(GdkWindow* window) {
    // With None, the server no longer fills exposed areas, which are left for the toolkit to draw.
    XSetWindowBackgroundPixmap(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), None);
}

}  // namespace vistrel::shell::gtk
