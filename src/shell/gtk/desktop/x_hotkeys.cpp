#include "shell/gtk/desktop/x_hotkeys.hpp"

#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "shell/gtk/frozen_input.hpp"
#include "shell/keys/key_names.hpp"
#include "shell/run_on_main_thread.hpp"

#include <X11/XKBlib.h>  // after GTK: Xlib's macros must not reach the headers above

namespace vistrel::shell::desktop {
namespace {

unsigned x_modifiers(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & Shortcut::Shift) mask |= ShiftMask;
    if (modifiers & Shortcut::Ctrl) mask |= ControlMask;
    if (modifiers & Shortcut::Alt) mask |= Mod1Mask;
    if (modifiers & Shortcut::Super) mask |= Mod4Mask;
    return mask;
}

constexpr unsigned kComparedModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

class XHotkeys final : public Hotkeys {
public:
    explicit XHotkeys(EventLoop& loop) : loop_(loop) {}

    ~XHotkeys() override {
        if (!display_) return;
        gdk_x11_display_error_trap_push(gdk_display_);
        for (const auto& grab : grabs_) ungrab(grab.keycode, grab.modifiers);
        gdk_x11_display_error_trap_pop_ignored(gdk_display_);
        gdk_window_remove_filter(gdk_get_default_root_window(), on_x_event, this);
    }

    Result<void> register_global_shortcut(const Shortcut& shortcut, Handler handler) override {
        const KeyName* key = find_key(shortcut.key);
        if (!key) return fail(fmt::format("nome de tecla desconhecido \"{}\"", shortcut.key));
        const Shortcut canonical{shortcut.modifiers, key->name};
        return run_on_main_thread(loop_, [&]() -> Result<void> { return grab(canonical, key->x_keysym, std::move(handler)); });
    }

    bool is_registered(const Shortcut& shortcut) const override {
        const KeyName* key = find_key(shortcut.key);
        if (!key) return false;
        const Shortcut canonical{shortcut.modifiers, key->name};
        std::lock_guard lock(mutex_);
        for (const auto& grab : grabs_)
            if (grab.shortcut == canonical) return true;
        return false;
    }

private:
    struct Grab {
        Shortcut shortcut;
        KeyCode keycode;
        unsigned modifiers;
        Handler handler;
        bool held = false;
    };

    // Main thread: X setup on the first registration.
    Result<void> attach() {
        if (display_) return {};
        GdkDisplay* gdk_display = gdk_display_get_default();
        if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) return fail("atalhos globais exigem um display X11");
        gdk_display_ = gdk_display;
        display_ = GDK_DISPLAY_XDISPLAY(gdk_display);
        root_ = DefaultRootWindow(display_);
        // Held keys then repeat as presses only, which on_key folds into one.
        XkbSetDetectableAutoRepeat(display_, True, nullptr);
        num_lock_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
        if (!num_lock_) num_lock_ = Mod2Mask;
        gdk_window_add_filter(gdk_get_default_root_window(), on_x_event, this);
        return {};
    }

    // The combination also with Caps Lock, Num Lock or both on, which X counts as modifiers.
    std::vector<unsigned> variants(unsigned modifiers) const {
        return {modifiers, modifiers | LockMask, modifiers | num_lock_, modifiers | LockMask | num_lock_};
    }

    void ungrab(KeyCode keycode, unsigned modifiers) const {
        for (unsigned variant : variants(modifiers)) XUngrabKey(display_, keycode, variant, root_);
    }

    Result<void> grab(const Shortcut& shortcut, const std::string& keysym_name, Handler handler) {
        if (auto attached = attach(); !attached) return attached;
        if (is_registered(shortcut)) return fail(fmt::format("{} já está registrado", shortcut_text(shortcut)));
        const KeySym keysym = XStringToKeysym(keysym_name.c_str());
        const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
        if (!keycode) return fail(fmt::format("a tecla {} não existe neste teclado", shortcut.key));
        const unsigned modifiers = x_modifiers(shortcut.modifiers);

        // GDK's error trap is a temporary X error handler plus a sync, so a refusal
        // (BadAccess: another client holds the combination) comes back here as a code.
        // The server freezes the mouse and the keys at the press: what the user does next waits
        // there, in order, until the capture has a window to take it (or the freeze's limit).
        gdk_x11_display_error_trap_push(gdk_display_);
        for (unsigned variant : variants(modifiers))
            XGrabKey(display_, keycode, variant, root_, False, GrabModeSync, GrabModeSync);
        const int error = gdk_x11_display_error_trap_pop(gdk_display_);
        if (error) {
            gdk_x11_display_error_trap_push(gdk_display_);
            ungrab(keycode, modifiers);
            gdk_x11_display_error_trap_pop_ignored(gdk_display_);
            if (error == BadAccess)
                return fail(fmt::format("{} já está em uso por outro programa", shortcut_text(shortcut)));
            return fail(fmt::format("{} não pôde ser registrado (erro X {})", shortcut_text(shortcut), error));
        }
        std::lock_guard lock(mutex_);
        grabs_.push_back({shortcut, keycode, modifiers, std::move(handler)});
        return {};
    }

    // Main thread. Whether the event belonged to one of our combinations.
    bool on_key(const XKeyEvent& event, bool pressed) {
        Shortcut shortcut;
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            Grab* match = nullptr;
            for (auto& grab : grabs_) {
                if (grab.keycode != event.keycode) continue;
                // A release counts whatever modifiers are still down by then.
                if (pressed ? (event.state & kComparedModifiers) == grab.modifiers : grab.held) {
                    match = &grab;
                    break;
                }
            }
            if (!match) return false;
            if (pressed) gtk::limit_frozen_input(display_);
            if (pressed == match->held) return true;  // auto-repeat of a held combination
            match->held = pressed;
            shortcut = match->shortcut;
            handler = match->handler;
        }
        if (pressed) {
            handler(shortcut, KeyState::Pressed);
        } else {
            std::thread([handler = std::move(handler), shortcut] { handler(shortcut, KeyState::Released); }).detach();
        }
        return true;
    }

    static GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
        const auto* event = static_cast<XEvent*>(native);
        if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
        auto* self = static_cast<XHotkeys*>(data);
        return self->on_key(event->xkey, event->type == KeyPress) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
    }

    EventLoop& loop_;
    GdkDisplay* gdk_display_ = nullptr;  // set once, on the main thread
    Display* display_ = nullptr;
    Window root_ = 0;
    unsigned num_lock_ = 0;
    mutable std::mutex mutex_;
    std::vector<Grab> grabs_;  // under mutex_
};

}  // namespace

std::unique_ptr<Hotkeys> make_x_hotkeys(EventLoop& loop) { return std::make_unique<XHotkeys>(loop); }

}  // namespace vistrel::shell::desktop
