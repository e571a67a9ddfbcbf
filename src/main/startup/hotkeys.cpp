/*
 * Registers the capture hotkeys at start-up and wires both to tray::start_capture_task. The
 * primary key is searched for first among three candidates. Its outcome picks the tray tooltip and
 * whether the user is told to use the fallback, which is tried afterwards either way.
 */
#include "main/startup/hotkeys.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "config/config_file.hpp"
#include "shell/log_failure.hpp"
#include "shell/notify_user.hpp"
#include "shell/keys/key_names.hpp"
#include "tray/menu_actions.hpp"
#include "tray/tray_menu.hpp"

namespace vistrel::app {
namespace {

// Text that does not parse counts as not registered.
bool is_global_shortcut_registered(const shell::Hotkeys& hotkeys, std::string_view text) {
    auto shortcut = shell::parse_global_shortcut(text);
    return shortcut && hotkeys.is_registered(*shortcut);
}

// A text that does not parse and a combination the desktop refuses both give false, silently.
bool register_hotkey(shell::Hotkeys& hotkeys, std::string_view text, void (*handler)(const shell::AppHandle&),
                     const shell::AppHandle& app) {
    auto shortcut = shell::parse_global_shortcut(text);
    if (!shortcut) return false;
    // The callback copies the handle and ignores which shortcut and key state fired it, so every
    // event calls handler.
    return hotkeys
        .register_global_shortcut(*shortcut, [handler, app](const shell::Shortcut&, shell::KeyState) { handler(app); })
        .ok();
}

std::optional<std::string> register_primary_hotkey(const shell::AppHandle& app, shell::Hotkeys& hotkeys) {
    // "Print" is no key name of the facility; it stays in the list as the name users know.
    for (const auto& candidate : {config::load_config().hotkey, std::string("PrintScreen"), std::string("Print")}) {
        // A candidate held already is accepted as is, without logging and without a second
        // callback.
        if (is_global_shortcut_registered(hotkeys, candidate)) return candidate;
        if (register_hotkey(hotkeys, candidate, &on_primary_hotkey, app)) {
            log::info(log::kShell, fmt::format("atalho registrado: {}", candidate));
            return candidate;
        }
    }
    return std::nullopt;
}

void register_fallback_hotkey(const shell::AppHandle& app, shell::Hotkeys& hotkeys) {
    // If the primary search settled on "Ctrl+Shift+S" itself, it is held here already and no
    // fallback callback is added.
    if (is_global_shortcut_registered(hotkeys, kFallbackHotkey)) return;
    if (register_hotkey(hotkeys, kFallbackHotkey, &on_fallback_hotkey, app))
        log::info(log::kShell, fmt::format("atalho fallback registrado: {}", kFallbackHotkey));
}

// For a primary of "PrintScreen" this gives "Vistrel — PrintScreen ou Ctrl+Shift+S"; without one
// only the fallback is named.
std::string hotkeys_tooltip(const std::optional<std::string>& primary) {
    if (primary) return fmt::format("Vistrel \u2014 {} ou {}", *primary, kFallbackHotkey);
    return fmt::format("Vistrel \u2014 {}", kFallbackHotkey);
}

}  // namespace

void register_hotkeys(const shell::AppHandle& app) {
    const auto primary = register_primary_hotkey(app, app.hotkeys());
    register_fallback_hotkey(app, app.hotkeys());

    // The fallback is named whether or not its registration succeeded.
    const std::string tray_id(tray::kTrayId);
    if (auto& tray = app.tray(); tray.find_tray_by_id(tray_id))
        shell::log_if_failed(tray.set_tray_tooltip(tray_id, hotkeys_tooltip(primary)), log::kShell,
                       "setup: falha ao definir tooltip");

    if (!primary)
        shell::notify_user(app, log::kShell, "Vistrel",
                           fmt::format("PrtSc não disponível. Use {} para capturar.", kFallbackHotkey));
}

void on_primary_hotkey(const shell::AppHandle& app) { tray::start_capture_task(app); }

void on_fallback_hotkey(const shell::AppHandle& app) {
    log::debug(log::kShell, fmt::format("atalho {} disparado", kFallbackHotkey));
    tray::start_capture_task(app);
}

}  // namespace vistrel::app
