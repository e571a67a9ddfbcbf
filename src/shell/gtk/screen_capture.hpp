#pragma once
// Copies an area of the root window into RGBA pixels: MIT-SHM when the server offers it,
// a plain image request otherwise. Not thread-safe: its owner serialises captures.
//
// The shared-memory segment of each monitor size is kept for the next capture: a fresh
// segment costs the server and us page faults on every pixel, several times the copy itself.
//
// A failed shared-memory attach raises an X error; GDK's handler ignores errors of connections
// it did not open, so the failure shows as a failed copy and the plain request is used.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/result.hpp"
#include "shell/types.hpp"

typedef struct _XDisplay Display;

namespace vistrel::shell::gtk {

class SharedImage;

class RootCapture {
public:
    explicit RootCapture(Display* display);
    ~RootCapture();
    RootCapture(const RootCapture&) = delete;
    RootCapture& operator=(const RootCapture&) = delete;

    Result<RgbaPixels> capture(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);

private:
    // Nothing when the server cannot share memory with us.
    SharedImage* shared_image(std::uint32_t width, std::uint32_t height);

    Display* display_;
    bool shared_memory_;
    std::vector<std::unique_ptr<SharedImage>> kept_;  // one per monitor size, newest last
};

}  // namespace vistrel::shell::gtk
