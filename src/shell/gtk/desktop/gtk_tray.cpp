// GtkStatusIcon is deprecated but it is GTK 3's XEmbed tray icon, the one the classic
// system tray protocol needs.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "shell/gtk/desktop/gtk_tray.hpp"

#include <map>
#include <mutex>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "shell/gtk/desktop/pixbuf.hpp"
#include "shell/run_on_main_thread.hpp"

namespace vistrel::shell::desktop {
namespace {

class GtkTray final : public Tray {
public:
    explicit GtkTray(EventLoop& loop) : loop_(loop) {}

    ~GtkTray() override {
        for (auto& [id, icon] : icons_) {
            g_signal_handlers_disconnect_by_data(icon->status, icon.get());
            g_object_unref(icon->status);
            drop_menu(*icon);
        }
    }

    Result<void> create_tray(const std::string& id, const RgbaPixels& image, const std::string& tooltip,
                             const std::vector<TrayMenuItem>& menu, IconHandler on_icon) override {
        auto pixbuf = pixbuf_from_rgba(image);
        if (!pixbuf) return fail(fmt::format("tray icon \"{}\": {}", id, pixbuf.error()));
        return run_on_main_thread(loop_, [&]() -> Result<void> {
            std::lock_guard lock(mutex_);
            if (icons_.count(id)) return fail(fmt::format("tray icon \"{}\" already exists", id));
            auto icon = std::make_unique<Icon>();
            icon->on_icon = std::move(on_icon);
            icon->status = gtk_status_icon_new_from_pixbuf(pixbuf->get());
            gtk_status_icon_set_tooltip_text(icon->status, tooltip.c_str());
            g_signal_connect(icon->status, "button-press-event", G_CALLBACK(on_button), icon.get());
            g_signal_connect(icon->status, "button-release-event", G_CALLBACK(on_button), icon.get());
            g_signal_connect(icon->status, "popup-menu", G_CALLBACK(on_popup_menu), icon.get());
            icon->menu = build_menu(menu);
            icons_.emplace(id, std::move(icon));
            return {};
        });
    }

    bool find_tray_by_id(const std::string& id) const override {
        std::lock_guard lock(mutex_);
        return icons_.count(id) > 0;
    }

    Result<void> set_tray_tooltip(const std::string& id, const std::string& tooltip) override {
        return run_on_main_thread(loop_, [&]() -> Result<void> {
            Icon* icon = find(id);
            if (!icon) return fail(fmt::format("no tray icon \"{}\"", id));
            gtk_status_icon_set_tooltip_text(icon->status, tooltip.c_str());
            return {};
        });
    }

    Result<void> set_tray_menu(const std::string& id, const std::vector<TrayMenuItem>& menu) override {
        return run_on_main_thread(loop_, [&]() -> Result<void> {
            Icon* icon = find(id);
            if (!icon) return fail(fmt::format("no tray icon \"{}\"", id));
            drop_menu(*icon);
            icon->menu = build_menu(menu);
            return {};
        });
    }

    void add_menu_handler(MenuHandler handler) override {
        std::lock_guard lock(mutex_);
        menu_handlers_.push_back(std::move(handler));
    }

private:
    struct Icon {
        GtkStatusIcon* status = nullptr;
        GtkWidget* menu = nullptr;  // owned (sunk) reference
        IconHandler on_icon;
    };
    struct MenuEntry {
        GtkTray* tray;
        std::string id;
    };

    Icon* find(const std::string& id) {
        std::lock_guard lock(mutex_);
        auto found = icons_.find(id);
        return found == icons_.end() ? nullptr : found->second.get();
    }

    GtkWidget* build_menu(const std::vector<TrayMenuItem>& items) {
        GtkWidget* menu = gtk_menu_new();
        g_object_ref_sink(menu);
        for (const auto& item : items) {
            GtkWidget* widget = item.is_separator() ? gtk_separator_menu_item_new()
                                                    : gtk_menu_item_new_with_label(item.text.c_str());
            if (!item.is_separator())
                g_signal_connect_data(widget, "activate", G_CALLBACK(on_menu_activate), new MenuEntry{this, item.id},
                                      [](gpointer entry, GClosure*) { delete static_cast<MenuEntry*>(entry); },
                                      GConnectFlags{});
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
        }
        gtk_widget_show_all(menu);
        return menu;
    }

    static void drop_menu(Icon& icon) {
        if (!icon.menu) return;
        gtk_widget_destroy(icon.menu);
        g_object_unref(icon.menu);
        icon.menu = nullptr;
    }

    // Every handler sees every click, in the order they were added.
    void deliver_menu_click(const std::string& item_id) {
        std::vector<MenuHandler> handlers;
        {
            std::lock_guard lock(mutex_);
            handlers = menu_handlers_;
        }
        for (const auto& handler : handlers) handler(item_id);
    }

    static void on_menu_activate(GtkMenuItem*, gpointer data) {
        auto* entry = static_cast<MenuEntry*>(data);
        entry->tray->deliver_menu_click(entry->id);
    }

    static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
        // A double click also sends its own press events; each release already counts.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return FALSE;
        MouseButton button;
        switch (event->button) {
            case GDK_BUTTON_PRIMARY: button = MouseButton::Left; break;
            case GDK_BUTTON_MIDDLE: button = MouseButton::Middle; break;
            case GDK_BUTTON_SECONDARY: button = MouseButton::Right; break;
            default: return FALSE;
        }
        auto* icon = static_cast<Icon*>(data);
        if (icon->on_icon)
            icon->on_icon({button, event->type == GDK_BUTTON_PRESS ? MouseButtonState::Down : MouseButtonState::Up});
        return FALSE;  // lets the status icon raise popup-menu for a right click
    }

    static void on_popup_menu(GtkStatusIcon*, guint, guint, gpointer data) {
        auto* icon = static_cast<Icon*>(data);
        if (icon->menu) gtk_menu_popup_at_pointer(GTK_MENU(icon->menu), nullptr);
    }

    EventLoop& loop_;
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Icon>> icons_;  // map under mutex_, GTK objects on the main thread
    std::vector<MenuHandler> menu_handlers_;              // under mutex_
};

}  // namespace

std::unique_ptr<Tray> make_gtk_tray(EventLoop& loop) { return std::make_unique<GtkTray>(loop); }

}  // namespace vistrel::shell::desktop
