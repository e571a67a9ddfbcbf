/*
 * Lists monitors through XRandR and captures a monitor's pixels. Both work on one lazily opened X
 * connection that is used under one mutex. list_monitors falls back to a single primary monitor
 * covering the whole screen when RandR 1.5 is missing or reports none, and it gives every monitor
 * the same scale. Each capture uses a fresh RootCapture, so no shared segment outlives the call.
 */
#include "shell/gtk/screens.hpp"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fmt/format.h>

#include "shell/gtk/screen_capture.hpp"

namespace vistrel::shell::gtk {
namespace {

// Listing monitors needs RandR 1.5 or newer: 1.4 fails, while 1.5 and 2.0 pass.
bool has_monitor_list(Display* display) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    return XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 5));
}

// The returned name is copied before it is freed; the atom None gives an empty name.
std::string atom_name(Display* display, Atom atom) {
    if (atom == None) return {};
    char* name = XGetAtomName(display, atom);
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
}

}  // namespace

// A scale of zero or below counts as 1.
X11Screens::X11Screens(std::string display_name, int window_scale)
    : display_name_(std::move(display_name)), scale_(static_cast<float>(window_scale > 0 ? window_scale : 1)) {}

X11Screens::~X11Screens() {
    if (display_) XCloseDisplay(display_);
}

// Opens on first use and keeps the connection. A failed open is not remembered, so the next call
// tries again.
Result<Display*> X11Screens::connection() {
    if (!display_) {
        display_ = XOpenDisplay(display_name_.c_str());
        if (!display_) return fail(fmt::format("não foi possível abrir o display {}", display_name_));
    }
    return display_;
}

Result<std::vector<MonitorRecord>> X11Screens::list_monitors() {
    std::lock_guard lock(mutex_);
    auto display = connection();
    if (!display) return fail(display.error());
    std::vector<MonitorRecord> monitors;
    if (has_monitor_list(*display)) {
        int count = 0;
        // True asks the server for active monitors only.
        XRRMonitorInfo* info = XRRGetMonitors(*display, DefaultRootWindow(*display), True, &count);
        for (int i = 0; i < count; ++i) {
            monitors.push_back({atom_name(*display, info[i].name), info[i].x, info[i].y,
                                static_cast<std::uint32_t>(info[i].width), static_cast<std::uint32_t>(info[i].height),
                                scale_, info[i].primary != 0});
        }
        if (info) XRRFreeMonitors(info);
        // RandR's primary is optional; without one, X desktops take the first monitor as primary.
        if (!monitors.empty() && std::none_of(monitors.begin(), monitors.end(),
                                              [](const MonitorRecord& m) { return m.primary; }))
            monitors.front().primary = true;
    }
    // Also taken when RandR lists no monitor at all, so the result is never empty.
    if (monitors.empty()) {
        const int screen = DefaultScreen(*display);
        monitors.push_back({"screen", 0, 0, static_cast<std::uint32_t>(DisplayWidth(*display, screen)),
                            static_cast<std::uint32_t>(DisplayHeight(*display, screen)), scale_, true});
    }
    return monitors;
}

Result<RgbaPixels> X11Screens::capture_monitor_image(const MonitorRecord& monitor) {
    std::lock_guard lock(mutex_);
    auto display = connection();
    if (!display) return fail(display.error());
    // Nothing is kept for the next capture: a capture shown beneath its page is read elsewhere.
    return RootCapture(*display).capture(monitor.x, monitor.y, monitor.width, monitor.height);
}

}  // namespace vistrel::shell::gtk
