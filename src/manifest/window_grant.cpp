/*
 * Holds the fixed list of shell operations that pages may call and decides, per call, whether one
 * is admitted. make compiles the window-label patterns once. admits then requires three things
 * together: a locally served page, an operation name found verbatim in the list, and a window
 * label that at least one compiled pattern matches. admitted_operations exposes this same list, so
 * a caller reading it sees exactly what admits checks.
 */
#include "manifest/window_grant.hpp"

#include <algorithm>
#include <array>

namespace vistrel::manifest {
namespace {

// Names are compared exactly and case-sensitively, and admits scans the whole array linearly, so
// the order here does not matter. A name added beyond the declared size does not compile, so the
// size must grow with the list.
constexpr std::array<std::string_view, 124> kAdmitted{
    // application
    "app.getName", "app.getVersion", "app.getIdentifier", "app.getBundleType", "app.getShellVersion",
    "app.addListener", "app.removeListener",
    // events
    "event.emit", "event.emitTo", "event.listen", "event.unlisten",
    // images
    "image.fromBytes", "image.fromPath", "image.fromRgba", "image.rgba", "image.size",
    // menus
    "menu.create", "menu.createDefault", "menu.append", "menu.prepend", "menu.insert", "menu.remove",
    "menu.removeAt", "menu.items", "menu.get", "menu.popup", "menu.text", "menu.setText", "menu.isEnabled",
    "menu.setEnabled", "menu.isChecked", "menu.setChecked", "menu.setAccelerator", "menu.setIcon",
    "menu.setAsAppMenu", "menu.setAsWindowMenu", "menu.setAsHelpMenuForMacOS", "menu.setAsWindowsMenuForMacOS",
    // paths
    "path.resolveDirectory", "path.resolve", "path.join", "path.normalize", "path.dirname", "path.basename",
    "path.extname", "path.isAbsolute",
    // resources
    "resources.close",
    // tray
    "tray.create", "tray.getById", "tray.removeById", "tray.setIcon", "tray.setIconAsTemplate", "tray.setMenu",
    "tray.setShowMenuOnLeftClick", "tray.setTempDirPath", "tray.setTitle", "tray.setTooltip", "tray.setVisible",
    // web views
    "webview.getAll", "webview.position", "webview.size", "webview.toggleDevtools",
    // windows, changes
    "window.close", "window.hide", "window.show", "window.setAlwaysOnTop", "window.setFocus",
    "window.setIgnoreCursorEvents", "window.setPosition", "window.setSize", "window.toggleMaximize",
    // windows, queries
    "window.getAll", "window.availableMonitors", "window.currentMonitor", "window.primaryMonitor",
    "window.monitorFromPoint", "window.cursorPosition", "window.innerPosition", "window.innerSize",
    "window.outerPosition", "window.outerSize", "window.scaleFactor", "window.theme", "window.title",
    "window.isAlwaysOnTop", "window.isClosable", "window.isDecorated", "window.isEnabled", "window.isFocused",
    "window.isFullscreen", "window.isMaximizable", "window.isMaximized", "window.isMinimizable",
    "window.isMinimized", "window.isResizable", "window.isVisible",
    // start at login
    "autostart.enable", "autostart.disable", "autostart.isEnabled",
    // clipboard
    "clipboard.readText", "clipboard.writeText", "clipboard.writeImage",
    // dialogs
    "dialog.save",
    // global hotkeys
    "globalShortcut.isRegistered", "globalShortcut.register", "globalShortcut.unregisterAll",
    // logging
    "log.write",
    // notifications
    "notification.show", "notification.notify", "notification.batch", "notification.cancel",
    "notification.getPending", "notification.getActive", "notification.removeActive",
    "notification.isPermissionGranted", "notification.requestPermission", "notification.permissionState",
    "notification.checkPermissions", "notification.registerActionTypes", "notification.registerListener",
    "notification.listChannels", "notification.createChannel", "notification.deleteChannel",
    // URL opening
    "opener.openUrl",
};

}  // namespace

std::span<const std::string_view> admitted_operations() { return kAdmitted; }

// Stops at the first pattern that fails to compile and returns its error, so no partly built grant
// is ever returned.
Result<WindowGrant> WindowGrant::make() {
    WindowGrant grant;
    for (const auto pattern : kGrantedWindowPatterns) {
        auto compiled = GlobPattern::compile(pattern);
        if (!compiled) return fail(compiled.error());
        grant.windows_.push_back(std::move(*compiled));
    }
    return grant;
}

// The local-page test comes first and short-circuits the rest. A default-constructed grant has no
// patterns, so any_of is false and it admits nothing; only make fills windows_. Example:
// "window.close" from label "overlay-1" on a local page is admitted when the compiled "overlay-*"
// matches that label, while the same call from "main" is refused.
bool WindowGrant::admits(std::string_view operation, std::string_view window_label, bool is_local_page) const {
    return is_local_page && std::ranges::find(kAdmitted, operation) != kAdmitted.end() &&
           std::ranges::any_of(windows_, [&](const GlobPattern& p) { return p.matches(window_label); });
}

}  // namespace vistrel::manifest
