/*
 * Supplies do-nothing versions of the seven optional desktop facilities and puts one into each
 * empty slot of a Platform, keeping any slot already filled. Where the caller must learn that a
 * facility is missing (tray, hotkeys, clipboard, dialogs, URL opening), every call fails with a
 * message. Notifications and start at login succeed without effect, and lookups answer false.
 */
#include "shell/absent_facilities.hpp"

namespace vistrel::shell {
namespace {

constexpr const char* kNoTray = "bandeja do sistema indisponível";

class AbsentTray final : public Tray {
public:
    Result<void> create_tray(const std::string&, const RgbaPixels&, const std::string&,
                             const std::vector<TrayMenuItem>&, IconHandler) override {
        return fail(kNoTray);
    }
    // No tray is ever created here, so no id is ever found.
    bool find_tray_by_id(const std::string&) const override { return false; }
    Result<void> set_tray_tooltip(const std::string&, const std::string&) override { return fail(kNoTray); }
    Result<void> set_tray_menu(const std::string&, const std::vector<TrayMenuItem>&) override {
        return fail(kNoTray);
    }
    // The handler is discarded: without a tray there are no menu clicks to deliver.
    void add_menu_handler(MenuHandler) override {}
};

class AbsentHotkeys final : public Hotkeys {
public:
    Result<void> register_global_shortcut(const Shortcut&, Handler) override {
        return fail("atalhos globais indisponíveis");
    }
    bool is_registered(const Shortcut&) const override { return false; }
};

// Without a notification service the program carries on quietly: nothing to show, nothing lost.
class AbsentNotifications final : public Notifications {
public:
    Result<void> show_notification(const std::string&, const std::string&) override { return {}; }
};

class AbsentClipboard final : public Clipboard {
public:
    Result<void> write_text(const std::string&) override { return fail("Clipboard indisponível"); }
    Result<void> write_image(const RgbaPixels&) override { return fail("Clipboard indisponível"); }
};

class AbsentDialogs final : public Dialogs {
public:
    Result<std::optional<SaveDialogAnswer>> save_file_dialog(const std::string&, const std::string&,
                                                             const SaveDialogFilter&) override {
        return fail("Diálogo de arquivos indisponível");
    }
};

class AbsentOpener final : public Opener {
public:
    Result<void> open_url(const std::string&) override { return fail("abertura de endereços indisponível"); }
};

// Without a start-at-login facility there is no entry to switch: the switch is a no-op, never on.
class AbsentAutostart final : public Autostart {
public:
    Result<void> enable_autostart() override { return {}; }
    Result<void> disable_autostart() override { return {}; }
    Result<bool> is_autostart_enabled() override { return false; }
};

// Fills `slot` only when it is empty, so a facility placed earlier by the backend or a plugin is
// kept.
template <typename Facility, typename StandIn>
void stand_in(std::unique_ptr<Facility>& slot) {
    if (!slot) slot = std::make_unique<StandIn>();
}

}  // namespace

// build_app calls this after every plugin has run, so only slots no plugin filled get these
// versions. AppHandle's accessors dereference these seven slots unchecked. Loop, windows and
// screens are not filled here.
void stand_in_for_absent_facilities(Platform& platform) {
    stand_in<Tray, AbsentTray>(platform.tray);
    stand_in<Hotkeys, AbsentHotkeys>(platform.hotkeys);
    stand_in<Notifications, AbsentNotifications>(platform.notifications);
    stand_in<Clipboard, AbsentClipboard>(platform.clipboard);
    stand_in<Dialogs, AbsentDialogs>(platform.dialogs);
    stand_in<Opener, AbsentOpener>(platform.opener);
    stand_in<Autostart, AbsentAutostart>(platform.autostart);
}

}  // namespace vistrel::shell
