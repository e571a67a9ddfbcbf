// GtkStatusIcon is deprecated but it is GTK 3's XEmbed tray icon, the one the classic
// system tray protocol needs.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "shell/gtk/desktop/xembed_tray_icon.hpp"

#include <gtk/gtk.h>

#include "shell/gtk/desktop/pixbuf.hpp"

namespace vistrel::shell::desktop {
namespace {

// Wraps a GtkStatusIcon and a menu that is rebuilt on each show_menu; button presses, releases and
// menu choices go to the listeners given at construction.
class XembedTrayIcon final : public TrayIconView {
public:
    XembedTrayIcon(GdkPixbuf* image, const TrayIconContent& content, TrayIconListeners listeners)
        : listeners_(std::move(listeners)), status_(gtk_status_icon_new_from_pixbuf(image)) {
        gtk_status_icon_set_tooltip_text(status_, content.tooltip.c_str());
        // Press and release share one handler, which tells them apart by the event's type.
        g_signal_connect(status_, "button-press-event", G_CALLBACK(on_button), this);
        g_signal_connect(status_, "button-release-event", G_CALLBACK(on_button), this);
        g_signal_connect(status_, "popup-menu", G_CALLBACK(on_popup_menu), this);
        show_menu(content.menu);
    }

    ~XembedTrayIcon() override {
        // Disconnecting first means that no handler can reach this object through the status icon
        // once it is gone, even if something else still holds a reference to the icon.
        g_signal_handlers_disconnect_by_data(status_, this);
        g_object_unref(status_);
        drop_menu();
    }

    void show_tooltip(const std::string& tooltip) override {
        gtk_status_icon_set_tooltip_text(status_, tooltip.c_str());
    }

    void show_menu(const std::vector<TrayMenuItem>& items) override {
        drop_menu();
        menu_ = gtk_menu_new();
        // Sinking the floating reference keeps the menu alive while no widget holds it, until
        // drop_menu.
        g_object_ref_sink(menu_);
        for (const auto& item : items) {
            GtkWidget* widget = item.is_separator() ? gtk_separator_menu_item_new()
                                                    : gtk_menu_item_new_with_label(item.text.c_str());
            if (!item.is_separator())
                g_signal_connect_data(widget, "activate", G_CALLBACK(on_menu_activate), new MenuEntry{this, item.id},
                                      [](gpointer entry, GClosure*) { delete static_cast<MenuEntry*>(entry); },
                                      GConnectFlags{});
            gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
        }
        gtk_widget_show_all(menu_);
    }

private:
    struct MenuEntry {
        XembedTrayIcon* icon;
        std::string id;
    };

    void drop_menu() {
        if (!menu_) return;
        // Destroying first tears the items down, which frees their MenuEntry data; the unref then
        // drops the reference taken by the sink.
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
        menu_ = nullptr;
    }

    static void on_menu_activate(GtkMenuItem*, gpointer data) {
        auto* entry = static_cast<MenuEntry*>(data);
        entry->icon->listeners_.on_menu(entry->id);
    }

    static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
        // A double click also sends its own press events; each release already counts.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return FALSE;
        MouseButton button;
        switch (event->button) {
            case GDK_BUTTON_PRIMARY: button = MouseButton::Left; break;
            case GDK_BUTTON_MIDDLE: button = MouseButton::Middle; break;
            case GDK_BUTTON_SECONDARY: button = MouseButton::Right; break;
            // Any other button is not reported and is left to GTK.
            default: return FALSE;
        }
        auto* icon = static_cast<XembedTrayIcon*>(data);
        // The icon listener may be empty; menu choices go to on_menu with no such check.
        if (icon->listeners_.on_icon)
            icon->listeners_.on_icon(
                {button, event->type == GDK_BUTTON_PRESS ? MouseButtonState::Down : MouseButtonState::Up});
        return FALSE;  // lets the status icon raise popup-menu for a right click
    }

    static void on_popup_menu(GtkStatusIcon*, guint, guint, gpointer data) {
        auto* icon = static_cast<XembedTrayIcon*>(data);
        // Opened at the pointer with no triggering event passed.
        if (icon->menu_) gtk_menu_popup_at_pointer(GTK_MENU(icon->menu_), nullptr);
    }

    TrayIconListeners listeners_;
    GtkStatusIcon* status_;
    GtkWidget* menu_ = nullptr;  // owned (sunk) reference
};

}  // namespace

Result<std::unique_ptr<TrayIconView>> make_xembed_tray_icon(const TrayIconContent& content,
                                                            TrayIconListeners listeners) {
    auto pixbuf = pixbuf_from_rgba(content.image);
    // A failed image conversion returns its error before any icon is made.
    if (!pixbuf) return fail(pixbuf.error());
    return std::unique_ptr<TrayIconView>(std::make_unique<XembedTrayIcon>(pixbuf->get(), content, std::move(listeners)));
}

}  // namespace vistrel::shell::desktop
