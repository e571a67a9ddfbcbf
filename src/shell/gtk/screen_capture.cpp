/*
 * Reads a rectangle of the X root window and hands it over either in the server's format
 * (ScreenGrab) or as RGBA. RootCapture::read checks the area against the screen and lets the
 * previous grab go. It then reuses or creates a SharedImage of exactly that size, and falls back
 * to a plain XGetImage when shared memory yields nothing. Areas that are not 32 bits per pixel
 * with byte-wide masks are refused. A ScreenGrab borrows its image when it lives in a SharedImage
 * and owns it otherwise. Up to four segment sizes are kept, and the oldest goes first.
 */
#include "shell/gtk/screen_capture.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fmt/format.h>

#include "shell/gtk/pixel_layout.hpp"

namespace vistrel::shell::gtk {

// A shared-memory image and everything it holds, released on every path.
class SharedImage {
public:
    // Each step returns at the first failure, leaving the fields such that usable() is false and
    // the destructor releases only what was made. The segment's size is the bytes_per_line ×
    // height the library chose for the default visual.
    SharedImage(Display* display, std::uint32_t width, std::uint32_t height) : display_(display) {
        const int screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                 nullptr, &segment_, width, height);
        if (!image_) return;
        segment_.shmid = shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
        if (segment_.shmid < 0) return;
        void* address = shmat(segment_.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) return;
        segment_.shmaddr = image_->data = static_cast<char*>(address);
        segment_.readOnly = False;
        attached_ = XShmAttach(display, &segment_);
        // The sync makes the attach reach the server, and any attach error come back, before the
        // segment is marked for removal.
        XSync(display, False);
        // Marked for removal now; the memory goes once both sides have detached.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        removed_ = true;
        // Recorded for fits(), so a segment is reused only for an area of the identical size.
        width_ = width;
        height_ = height;
    }
    // Tears down in the reverse order of creation. Detaching on the server side and syncing first
    // ensures the server is done with the segment before this process detaches from it.
    ~SharedImage() {
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
        }
        if (image_) XDestroyImage(image_);  // leaves the shared memory alone
        if (segment_.shmaddr) shmdt(segment_.shmaddr);
        if (segment_.shmid >= 0 && !removed_) shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    bool usable() const { return attached_ && segment_.shmaddr; }
    bool fits(std::uint32_t width, std::uint32_t height) const { return width == width_ && height == height_; }

    XImage* read(std::int32_t x, std::int32_t y) {
        if (!usable()) return nullptr;
        // Fills the same image_ in place, so each read overwrites the previous pixels of this
        // segment.
        return XShmGetImage(display_, DefaultRootWindow(display_), image_, x, y, AllPlanes) ? image_ : nullptr;
    }

    // What the latest read holds, into `target` on the same display.
    bool put(Drawable target, GC gc) {
        return XShmPutImage(display_, target, gc, image_, 0, 0, 0, 0, width_, height_, False);
    }

private:
    Display* display_;
    XImage* image_ = nullptr;
    // shmid -1 and a null shmaddr mark that no segment exists, which the destructor relies on.
    XShmSegmentInfo segment_{0, -1, nullptr, False};
    bool attached_ = false;
    bool removed_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

namespace {

constexpr std::size_t kKeptSizes = 4;

// Exactly 32 bits per pixel, because copy_to_rgba steps four bytes per pixel.
Result<void> check_format(const XImage& image) {
    if (image.bits_per_pixel != 32) return fail(fmt::format("formato de pixels não suportado ({} bits)", image.bits_per_pixel));
    return check_pixel_layout(layout_of(image));
}

}  // namespace

PixelLayout layout_of(const XImage& image) {
    return {static_cast<std::uint32_t>(image.red_mask), static_cast<std::uint32_t>(image.green_mask),
            static_cast<std::uint32_t>(image.blue_mask), image.byte_order == LSBFirst};
}

std::uint32_t ScreenGrab::width() const { return static_cast<std::uint32_t>(image_->width); }

std::uint32_t ScreenGrab::height() const { return static_cast<std::uint32_t>(image_->height); }

int ScreenGrab::depth() const { return image_->depth; }

PixelLayout ScreenGrab::layout() const { return layout_of(*image_); }

// The shared path reports XShmPutImage's status; the plain XPutImage path always reports true.
bool ScreenGrab::put(Display* display, unsigned long target, GC gc) const {
    if (shared_) return shared_->put(target, gc);
    XPutImage(display, target, gc, image_, 0, 0, 0, 0, width(), height());
    return true;
}

// Frees the current image only when it is not in shared memory, so hold(nullptr, nullptr) releases
// an owned image and merely forgets a borrowed one.
void ScreenGrab::hold(XImage* image, SharedImage* shared) {
    if (!shared_ && image_) XDestroyImage(image_);
    image_ = image;
    shared_ = shared;
}

ScreenGrab::~ScreenGrab() { hold(nullptr, nullptr); }

RootCapture::RootCapture(Display* display) : display_(display), shared_memory_(XShmQueryExtension(display)) {}

RootCapture::~RootCapture() = default;

// Returns the kept segment of exactly this size, or makes one. One unusable segment turns shared
// memory off for the rest of this RootCapture's life.
SharedImage* RootCapture::shared_image(std::uint32_t width, std::uint32_t height) {
    if (!shared_memory_) return nullptr;
    for (auto& kept : kept_)
        if (kept->fits(width, height)) return kept.get();
    auto made = std::make_unique<SharedImage>(display_, width, height);
    if (!made->usable()) {
        shared_memory_ = false;  // e.g. a server on another machine: do not try again
        return nullptr;
    }
    // Drops the front, the oldest one. Any grab pointing into it was already let go by read.
    if (kept_.size() == kKeptSizes) kept_.erase(kept_.begin());
    kept_.push_back(std::move(made));
    return kept_.back().get();
}

Result<const ScreenGrab*> RootCapture::read(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
    const int screen = DefaultScreen(display_);
    const auto screen_width = static_cast<std::int64_t>(DisplayWidth(display_, screen));
    const auto screen_height = static_cast<std::int64_t>(DisplayHeight(display_, screen));
    // Computed in 64 bits so that x + width cannot wrap. On a 3840-wide screen, x 1920 with width
    // 1920 reaches 3840 and passes, while width 1921 fails.
    if (width == 0 || height == 0 || x < 0 || y < 0 || x + std::int64_t{width} > screen_width ||
        y + std::int64_t{height} > screen_height)
        return fail(fmt::format("a área {}x{}+{}+{} não está dentro da tela {}x{}", width, height, x, y, screen_width,
                                screen_height));
    grab_.hold(nullptr, nullptr);  // before a kept segment may go
    SharedImage* shared = shared_image(width, height);
    // A failed shared read falls through to the plain request with the same area.
    if (XImage* image = shared ? shared->read(x, y) : nullptr) {
        grab_.hold(image, shared);
    } else {
        image = XGetImage(display_, DefaultRootWindow(display_), x, y, width, height, AllPlanes, ZPixmap);
        if (!image) return fail("não foi possível ler a imagem da tela");
        grab_.hold(image, nullptr);
    }
    // On a refused format the grab is let go, so no unusable image stays behind for take_rgba.
    if (auto usable = check_format(*grab_.image_); !usable) {
        grab_.hold(nullptr, nullptr);
        return fail(usable.error());
    }
    return &grab_;
}

// Needs a grab left by a successful read. bytes_per_line serves as the stride because the server
// may pad rows.
RgbaPixels RootCapture::take_rgba() {
    const XImage& image = *grab_.image_;
    RgbaPixels pixels{grab_.width(), grab_.height(), Bytes(std::size_t{grab_.width()} * grab_.height() * 4)};
    copy_to_rgba(reinterpret_cast<const std::uint8_t*>(image.data), static_cast<std::size_t>(image.bytes_per_line),
                 pixels.width, pixels.height, layout_of(image), pixels.bytes.data());
    grab_.hold(nullptr, nullptr);
    return pixels;
}

// read followed by take_rgba. The grab is released whether the conversion runs or not.
Result<RgbaPixels> RootCapture::capture(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
    auto grab = read(x, y, width, height);
    if (!grab) return fail(grab.error());
    return take_rgba();
}

}  // namespace vistrel::shell::gtk
