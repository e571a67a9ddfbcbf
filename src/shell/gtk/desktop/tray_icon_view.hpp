#pragma once
// One tray icon as the desktop presents it. The tray facility keeps what the icon shows and
// swaps its view when the desktop's tray protocol changes, so a view only has to show.
#include <string>
#include <vector>

#include "shell/platform.hpp"

namespace vistrel::shell::desktop {

struct TrayIconContent {
    RgbaPixels image;
    std::string tooltip;
    std::vector<TrayMenuItem> menu;
};

struct TrayIconListeners {
    Tray::IconHandler on_icon;
    Tray::MenuHandler on_menu;  // every menu click, with the entry's id
};

// Lives and is called on the GTK main thread.
class TrayIconView {
public:
    virtual ~TrayIconView() = default;
    virtual void show_tooltip(const std::string& tooltip) = 0;
    virtual void show_menu(const std::vector<TrayMenuItem>& menu) = 0;
};

}  // namespace vistrel::shell::desktop
