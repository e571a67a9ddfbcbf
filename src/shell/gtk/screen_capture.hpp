#pragma once
// Copies an area of the root window: MIT-SHM when the server offers it, a plain image request
// otherwise. The pixels stay in the server's format until asked for as RGBA, so they can go
// back to the server as they are. Not thread-safe: its owner serialises captures.
//
// The shared-memory segment of each monitor size is kept for the reader's next read: a fresh
// segment costs the server and us page faults on every pixel, several times the copy itself.
// Its owner lets the reader go when reads may wait that long (between captures, say).
//
// A failed shared-memory attach raises an X error; GDK's handler ignores errors of connections
// it did not open, so the failure shows as a failed copy and the plain request is used.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/result.hpp"
#include "shell/gtk/server_picture.hpp"
#include "shell/types.hpp"

typedef struct _XImage XImage;

namespace vistrel::shell::gtk {

class SharedImage;

PixelLayout layout_of(const XImage& image);

// The pixels of one read as the server sent them, 32 bits each. They belong to the reader;
// `put` needs the reader's display.
class ScreenGrab final : public ServerPicture {
public:
    ScreenGrab() = default;
    ~ScreenGrab() override;
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    std::uint32_t width() const override;
    std::uint32_t height() const override;
    int depth() const override;
    PixelLayout layout() const override;
    bool put(Display* display, unsigned long target, GC gc) const override;

private:
    friend class RootCapture;
    // Takes `image`: its own when not in `shared`.
    void hold(XImage* image, SharedImage* shared);

    XImage* image_ = nullptr;
    SharedImage* shared_ = nullptr;  // where the image lives when it came through shared memory
};

class RootCapture {
public:
    explicit RootCapture(Display* display);
    ~RootCapture();
    RootCapture(const RootCapture&) = delete;
    RootCapture& operator=(const RootCapture&) = delete;

    Result<RgbaPixels> capture(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
    // The area in the server's format, until the next read or take_rgba; refused when that
    // format has no RGBA reading.
    Result<const ScreenGrab*> read(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
    // The latest read (there must be one) as opaque RGBA; the read is let go. Needs no display.
    RgbaPixels take_rgba();

private:
    // Nothing when the server cannot share memory with us.
    SharedImage* shared_image(std::uint32_t width, std::uint32_t height);

    Display* display_;
    bool shared_memory_;
    std::vector<std::unique_ptr<SharedImage>> kept_;  // one per monitor size, newest last
    ScreenGrab grab_;                                 // the latest read, in one of kept_ or its own
};

}  // namespace vistrel::shell::gtk
