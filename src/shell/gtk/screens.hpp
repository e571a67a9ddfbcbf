#pragma once
// Monitors from XRandR and their pixels, on an X connection of their own so that workers can
// use them while the GTK thread runs; one capture or listing at a time.
//
// Scale factor: GDK's window scale, read once at start. It is what maps the logical window
// coordinates of the window system to device pixels (and the pages' device pixel ratio).
// Xft.dpi only enlarges text; folding it in would make a window of "monitor size ÷ scale"
// smaller than its monitor.
#include <mutex>
#include <string>

#include "shell/platform.hpp"

#include "shell/gtk/screen_capture.hpp"

namespace vistrel::shell::gtk {

class X11Screens : public Screens {
public:
    X11Screens(std::string display_name, int window_scale);
    ~X11Screens() override;

    // In the order XRandR lists them, the first one primary when the server names none; the
    // whole screen as one primary monitor when the server reports no monitor.
    Result<std::vector<MonitorRecord>> list_monitors() override;
    Result<RgbaPixels> capture_monitor_image(const MonitorRecord& monitor) override;

private:
    Result<Display*> connection();  // with mutex_ held

    std::mutex mutex_;
    const std::string display_name_;
    const float scale_;
    Display* display_ = nullptr;
};

}  // namespace vistrel::shell::gtk
