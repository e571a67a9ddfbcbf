#pragma once
// The description of a web-view window, fixed at creation.
#include <optional>
#include <string>
#include <utility>

namespace vistrel::shell {

struct WindowOptions {
    std::string label;
    std::string page;  // path of an embedded page, e.g. "windows/overlay.html"
    std::optional<std::pair<double, double>> position;    // logical x, y
    std::optional<std::pair<double, double>> inner_size;  // logical width, height
    std::optional<std::string> title;
    bool visible = true;
    bool transparent = false;
    bool decorations = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool focused = true;    // takes the focus when it appears
    bool focusable = true;  // false: never takes the keyboard focus
    bool shadow = true;
    // Where the desktop cannot show a transparent window see-through (no compositing manager):
    // false keeps a visible transparent window off screen until it is shown, focused or made to
    // take the pointer, as a page that draws nothing until then asks; true puts it on screen once
    // its page has loaded, over a picture of what lies beneath it then, for a page that draws at
    // once (needs a position and an inner size).
    bool shown_when_loaded_without_compositor = false;
};

// Chained setters in the order callers list the options.
class WindowBuilder {
public:
    WindowBuilder(std::string label, std::string page) {
        options_.label = std::move(label);
        options_.page = std::move(page);
    }
    WindowBuilder& window_option_position(double x, double y) { options_.position = {x, y}; return *this; }
    WindowBuilder& window_option_inner_size(double w, double h) { options_.inner_size = {w, h}; return *this; }
    WindowBuilder& window_option_title(std::string title) { options_.title = std::move(title); return *this; }
    WindowBuilder& window_option_visible(bool on) { options_.visible = on; return *this; }
    WindowBuilder& window_option_transparent(bool on) { options_.transparent = on; return *this; }
    WindowBuilder& window_option_decorations(bool on) { options_.decorations = on; return *this; }
    WindowBuilder& window_option_always_on_top(bool on) { options_.always_on_top = on; return *this; }
    WindowBuilder& window_option_skip_taskbar(bool on) { options_.skip_taskbar = on; return *this; }
    WindowBuilder& window_option_resizable(bool on) { options_.resizable = on; return *this; }
    WindowBuilder& window_option_minimizable(bool on) { options_.minimizable = on; return *this; }
    WindowBuilder& window_option_maximizable(bool on) { options_.maximizable = on; return *this; }
    WindowBuilder& window_option_focused(bool on) { options_.focused = on; return *this; }
    WindowBuilder& window_option_focusable(bool on) { options_.focusable = on; return *this; }
    WindowBuilder& window_option_shadow(bool on) { options_.shadow = on; return *this; }
    WindowBuilder& window_option_shown_when_loaded_without_compositor(bool on) {
        options_.shown_when_loaded_without_compositor = on;
        return *this;
    }

    const WindowOptions& options() const { return options_; }

private:
    WindowOptions options_;
};

inline WindowBuilder new_window_builder(std::string label, std::string page) {
    return WindowBuilder(std::move(label), std::move(page));
}

}  // namespace vistrel::shell
