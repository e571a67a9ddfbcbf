#pragma once
#include <memory>

#include "common/result.hpp"
#include "shell/gtk/desktop/tray_icon_view.hpp"

namespace vistrel::shell::desktop {

// The classic system tray's icon (XEmbed): a left click reported as button down then up, the
// menu opened on right click only. Without a tray host on the screen the icon is simply never
// embedded (nothing shows and nothing fails). Refused when the image is not a valid one.
Result<std::unique_ptr<TrayIconView>> make_xembed_tray_icon(const TrayIconContent& content,
                                                            TrayIconListeners listeners);

}  // namespace vistrel::shell::desktop
