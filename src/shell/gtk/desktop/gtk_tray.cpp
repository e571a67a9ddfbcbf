/*
 * Keeps the tray icons in a map keyed by id, each Icon holding what it shows, its listeners and a
 * view that presents it. Most public methods do their work through run_on_main_thread;
 * find_tray_by_id and add_menu_handler only take the mutex. The first icon created starts a watch
 * on the session bus for the StatusNotifierWatcher name. Each time that name appears or vanishes,
 * every icon's view is dropped and rebuilt: as a StatusNotifierItem while a watcher connection is
 * held, and as an XEmbed icon when there is none or the item is refused. Menu clicks from any view
 * reach all registered handlers through deliver_menu_click.
 */
#include "shell/gtk/desktop/gtk_tray.hpp"

#include <map>
#include <mutex>

#include <fmt/format.h>
#include <gio/gio.h>

#include "log/log.hpp"
#include "shell/gtk/desktop/pixbuf.hpp"
#include "shell/gtk/desktop/xembed_tray_icon.hpp"
#include "shell/run_on_main_thread.hpp"

namespace vistrel::shell::desktop {
namespace {

// Whether this name has an owner on the session bus decides which kind of view each icon gets.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

class GtkTray final : public Tray {
public:
    GtkTray(EventLoop& loop, StatusNotifierIdentity identity) : loop_(loop), identity_(std::move(identity)) {}

    // Unwatching first stops bus callbacks from rebuilding views during teardown. The icons and
    // their views go before the tray's own reference to the watcher connection is released.
    ~GtkTray() override {
        if (watch_) g_bus_unwatch_name(watch_);
        icons_.clear();
        if (watcher_bus_) g_object_unref(watcher_bus_);
    }

    Result<void> create_tray(const std::string& id, const RgbaPixels& image, const std::string& tooltip,
                             const std::vector<TrayMenuItem>& menu, IconHandler on_icon) override {
        return run_on_main_thread(loop_, [&]() -> Result<void> {
            // A duplicate id is refused before anything is stored or watched.
            if (find(id)) return fail(fmt::format("o ícone de bandeja \"{}\" já existe", id));
            // Checked now, so that a bad image fails here and not when the icon moves over.
            if (auto pixbuf = pixbuf_from_rgba(image); !pixbuf)
                return fail(fmt::format("ícone de bandeja \"{}\": {}", id, pixbuf.error()));
            auto icon = std::make_unique<Icon>();
            icon->id = id;
            icon->content = {image, tooltip, menu};
            // Clicks are routed through deliver_menu_click rather than a fixed handler, so
            // handlers added later with add_menu_handler also see clicks on this icon.
            icon->listeners = {std::move(on_icon), [this](const std::string& item) { deliver_menu_click(item); }};
            // The Icon lives on the heap, so this reference stays valid after the unique_ptr moves
            // into the map.
            Icon& added = *icon;
            {
                std::lock_guard lock(mutex_);
                icons_.emplace(id, std::move(icon));
            }
            // The watch starts with the first icon; later calls return at once.
            watch_watcher();
            // Before the bus has answered once, the icon stays without a view, and watcher_changed
            // presents it when the answer comes.
            if (watcher_known_) present(added);
            return {};
        });
    }

    // Checks only the map under the mutex and does not go through the main thread.
    bool find_tray_by_id(const std::string& id) const override {
        std::lock_guard lock(mutex_);
        return icons_.count(id) > 0;
    }

    Result<void> set_tray_tooltip(const std::string& id, const std::string& tooltip) override {
        return run_on_main_thread(loop_, [&]() -> Result<void> {
            Icon* icon = find(id);
            if (!icon) return fail(fmt::format("nenhum ícone de bandeja \"{}\"", id));
            // The text is kept in content as well, so a view rebuilt later shows the latest
            // tooltip.
            icon->content.tooltip = tooltip;
            if (icon->view) icon->view->show_tooltip(tooltip);
            return {};
        });
    }

    Result<void> set_tray_menu(const std::string& id, const std::vector<TrayMenuItem>& menu) override {
        return run_on_main_thread(loop_, [&]() -> Result<void> {
            Icon* icon = find(id);
            if (!icon) return fail(fmt::format("nenhum ícone de bandeja \"{}\"", id));
            // As with the tooltip, content keeps the menu for views built later.
            icon->content.menu = menu;
            if (icon->view) icon->view->show_menu(menu);
            return {};
        });
    }

    void add_menu_handler(MenuHandler handler) override {
        std::lock_guard lock(mutex_);
        // A click already being delivered uses its earlier copy of the list, so a handler added
        // now sees only later clicks.
        menu_handlers_.push_back(std::move(handler));
    }

private:
    struct Icon {
        std::string id;
        TrayIconContent content;
        TrayIconListeners listeners;
        // Reset and replaced by present, fall_back and show_xembed, and only on the main thread.
        std::unique_ptr<TrayIconView> view;  // none until the bus has told whether a watcher is there
    };

    Icon* find(const std::string& id) {
        std::lock_guard lock(mutex_);
        auto found = icons_.find(id);
        // The pointer stays usable after the lock is dropped because each Icon is heap-held and
        // icons are removed only in the destructor.
        return found == icons_.end() ? nullptr : found->second.get();
    }

    // Every handler sees every click, in the order they were added.
    void deliver_menu_click(const std::string& item_id) {
        // Handlers are copied under the lock and called outside it, so a handler may call
        // add_menu_handler without blocking on the non-recursive mutex.
        std::vector<MenuHandler> handlers;
        {
            std::lock_guard lock(mutex_);
            handlers = menu_handlers_;
        }
        for (const auto& handler : handlers) handler(item_id);
    }

    // Main thread from here on.

    void watch_watcher() {
        if (watch_) return;
        // GLib reports appeared with a connection once the name has an owner, and vanished when it
        // has none, including when the session bus cannot be reached. Each of these calls comes
        // back into watcher_changed.
        watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                  on_watcher_appeared, on_watcher_vanished, this, nullptr);
    }

    static void on_watcher_appeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer data) {
        static_cast<GtkTray*>(data)->watcher_changed(bus);
    }

    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
        static_cast<GtkTray*>(data)->watcher_changed(nullptr);
    }

    // The old reference is dropped before a new one is taken, and watcher_known_ stays true from
    // here on, so create_tray presents new icons at once.
    void watcher_changed(GDBusConnection* bus) {
        if (watcher_bus_) g_object_unref(watcher_bus_);
        watcher_bus_ = bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr;
        watcher_known_ = true;
        // Every icon is rebuilt because the available tray protocol may have changed.
        for (auto& [id, icon] : icons_) present(*icon);
    }

    void present(Icon& icon) {
        icon.view.reset();  // first: the item's bus name and paths are free again
        if (watcher_bus_) {
            auto item = make_status_notifier_item(watcher_bus_, identity_, icon.content, icon.listeners,
                                                  [this, &icon](const std::string& why) { fall_back(icon, why); });
            // If the object cannot be exported, the icon falls back to XEmbed at once.
            if (!item) return fall_back(icon, item.error());
            icon.view = std::move(*item);
            log::info(log::kShell, fmt::format("bandeja: ícone \"{}\" como StatusNotifierItem", icon.id));
            return;
        }
        show_xembed(icon);
    }

    void fall_back(Icon& icon, const std::string& why) {
        log::warn(log::kShell, fmt::format("bandeja: StatusNotifierItem indisponível: {}", why));
        show_xembed(icon);
    }

    void show_xembed(Icon& icon) {
        // The old view is dropped before the new one is made, as present also does.
        icon.view.reset();
        // The image was checked when the icon was created.
        auto view = make_xembed_tray_icon(icon.content, icon.listeners);
        icon.view = std::move(*view);
        log::info(log::kShell, fmt::format("bandeja: ícone \"{}\" XEmbed", icon.id));
    }

    EventLoop& loop_;
    StatusNotifierIdentity identity_;
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Icon>> icons_;  // map under mutex_, views on the main thread
    std::vector<MenuHandler> menu_handlers_;              // under mutex_
    guint watch_ = 0;
    GDBusConnection* watcher_bus_ = nullptr;  // while a watcher is on the bus
    // Stays false until the first appeared or vanished callback. Until then, new icons wait for
    // watcher_changed instead of getting a view.
    bool watcher_known_ = false;
};

}  // namespace

std::unique_ptr<Tray> make_gtk_tray(EventLoop& loop, StatusNotifierIdentity identity) {
    return std::make_unique<GtkTray>(loop, std::move(identity));
}

}  // namespace vistrel::shell::desktop
