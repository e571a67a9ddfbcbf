/*
 * Presents a tray icon as a StatusNotifierItem. It exports an object at a fixed path on the given
 * connection, answers the host's property reads and activation calls, owns a fresh well-known
 * name, and once that name is acquired asks the watcher to register it. make_status_notifier_item
 * runs these steps in order: construction, export_object, then start_registration, which exports
 * the dbusmenu object and requests the name. Losing the name or a rejected registration reaches
 * on_refused once, through refuse. The destructor cancels the pending registration call and
 * releases the name and the object.
 */
#include "shell/gtk/desktop/status_notifier_item.hpp"

#include <unistd.h>

#include <atomic>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "shell/gtk/desktop/dbus_tray_menu.hpp"

namespace vistrel::shell::desktop {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// The paths are fixed, so two items cannot be exported on one connection at once. This is why the
// tray drops the old view before building its replacement.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Only what this item offers: no attention or overlay icons, no menu of its own drawing
// (the host draws the dbusmenu one).
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewToolTip"/>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface_info() {
    // Parsed on the first call and kept for the life of the process; interfaces[0] is the only
    // interface kItemXml declares.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    return node->interfaces[0];
}

// One image in the protocol's form: ARGB32 in network byte order, straight alpha.
GVariant* pixmap_list(const RgbaPixels& image) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    Bytes argb(image.bytes.size());
    // Each RGBA pixel is reordered to ARGB. For example, R=10, G=20, B=30, A=255 becomes 255, 10,
    // 20, 30. The bound skips a trailing partial pixel.
    for (std::size_t at = 0; at + 3 < image.bytes.size(); at += 4) {
        argb[at] = image.bytes[at + 3];
        argb[at + 1] = image.bytes[at];
        argb[at + 2] = image.bytes[at + 1];
        argb[at + 3] = image.bytes[at + 2];
    }
    g_variant_builder_add(&list, "(ii@ay)", static_cast<gint32>(image.width), static_cast<gint32>(image.height),
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
    return g_variant_builder_end(&list);
}

std::string next_bus_name() {
    static std::atomic<unsigned> count{0};
    // The process id and a counter make each name distinct when views are rebuilt. For example,
    // the second item in process 1234 gets the suffix -1234-2.
    return fmt::format("org.kde.StatusNotifierItem-{}-{}", getpid(), ++count);
}

class StatusNotifierItem final : public TrayIconView {
public:
    // Takes its own reference on bus, so the item does not depend on the caller's reference.
    StatusNotifierItem(GDBusConnection* bus, const StatusNotifierIdentity& identity, const TrayIconContent& content,
                       TrayIconListeners listeners, std::function<void(const std::string&)> on_refused)
        : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
          identity_(identity),
          image_(content.image),
          tooltip_(content.tooltip),
          listeners_(std::move(listeners)),
          on_refused_(std::move(on_refused)),
          cancellable_(g_cancellable_new()) {}

    ~StatusNotifierItem() override {
        // Cancelling first makes a pending RegisterStatusNotifierItem finish as cancelled, and
        // on_registered then leaves this item untouched.
        g_cancellable_cancel(cancellable_);
        if (name_owner_) g_bus_unown_name(name_owner_);
        if (object_) g_dbus_connection_unregister_object(bus_, object_);
        g_object_unref(cancellable_);
        g_object_unref(bus_);
    }

    Result<void> export_object() {
        static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
        GError* error = nullptr;
        object_ = g_dbus_connection_register_object(bus_, kItemPath, item_interface_info(), &vtable, this, nullptr,
                                                    &error);
        // The GError message becomes the failure text, and the GError is freed by take_message.
        if (!object_) return fail(take_message(error));
        return {};
    }

    void start_registration(const std::vector<TrayMenuItem>& menu) {
        // The menu object is exported before the name is requested, so it is in place by the time
        // the watcher is asked to register the item.
        menu_ = std::make_unique<DbusTrayMenu>(kMenuPath, listeners_.on_menu);
        menu_->show(menu);
        name_owner_ = g_bus_own_name_on_connection(bus_, next_bus_name().c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                                   on_name_acquired, on_name_lost, this, nullptr);
    }

    void show_tooltip(const std::string& tooltip) override {
        tooltip_ = tooltip;
        // The signal carries no data; a host re-reads the ToolTip property, which returns
        // tooltip_.
        g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, "NewToolTip", nullptr, nullptr);
    }

    void show_menu(const std::vector<TrayMenuItem>& menu) override { menu_->show(menu); }

private:
    static std::string take_message(GError* error) {
        std::string message = error->message;
        g_error_free(error);
        return message;
    }

    // A host that prefers the name would show a missing icon where the theme has none (the
    // program not installed): then it finds only the pixmap.
    const char* themed_icon_name() const {
        const char* name = identity_.icon_name.c_str();
        // An empty name leaves the host with only IconPixmap.
        return gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name) ? name : "";
    }

    // The host's clicks, reported as the mouse clicks of the classic tray icon would be.
    void click(MouseButton button) {
        // Each host activation is reported as a press followed by a release of the same button.
        if (!listeners_.on_icon) return;
        listeners_.on_icon({button, MouseButtonState::Down});
        listeners_.on_icon({button, MouseButtonState::Up});
    }

    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                               GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
        auto* item = static_cast<StatusNotifierItem*>(data);
        // Answer first: a handler may start work that takes a while on this thread.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        const std::string_view name = method;
        // Activate counts as a left click and SecondaryActivate as a middle click; the coordinates
        // are ignored.
        if (name == "Activate") item->click(MouseButton::Left);
        if (name == "SecondaryActivate") item->click(MouseButton::Middle);
        // Scroll: the icon has nothing to scroll through.
    }

    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError** error, gpointer data) {
        auto* item = static_cast<StatusNotifierItem*>(data);
        const std::string_view name = property;
        // Category and Status are constant, because the item has no attention state.
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(item->identity_.id.c_str());
        if (name == "Title") return g_variant_new_string(item->identity_.title.c_str());
        if (name == "Status") return g_variant_new_string("Active");
        if (name == "IconName") return g_variant_new_string(item->themed_icon_name());
        if (name == "IconPixmap") return pixmap_list(item->image_);
        if (name == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                                 item->tooltip_.c_str(), "");
        if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (name == "Menu") return g_variant_new_object_path(kMenuPath);
        // Any property not listed in kItemXml gets an UnknownProperty error.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "propriedade %s inexistente", property);
        return nullptr;
    }

    static void on_name_acquired(GDBusConnection* bus, const gchar* name, gpointer data) {
        auto* item = static_cast<StatusNotifierItem*>(data);
        // Uses the item's cancellable so the call can be abandoned when the item is destroyed. A
        // timeout of -1 means the default timeout.
        g_dbus_connection_call(bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", name), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, item->cancellable_,
                               on_registered, item);
    }

    static void on_registered(GObject* bus, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        // On success the reply is discarded and nothing else happens; the item stays as it is.
        if (reply) {
            g_variant_unref(reply);
            return;
        }
        // Cancellation happens only when the item is being destroyed, so data must not be used
        // here.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);  // the item is gone
            return;
        }
        static_cast<StatusNotifierItem*>(data)->refuse(fmt::format("o registro foi recusado: {}", take_message(error)));
    }

    static void on_name_lost(GDBusConnection*, const gchar* name, gpointer data) {
        // GLib also reports a lost name when the connection closes or the name was never acquired.
        static_cast<StatusNotifierItem*>(data)->refuse(fmt::format("o nome {} não está disponível", name));
    }

    void refuse(const std::string& why) {
        // refused_ makes sure on_refused is called only once, even if, say, the name is lost after
        // a rejected registration.
        if (refused_) return;
        refused_ = true;
        auto tell = std::move(on_refused_);  // outlives this item, which the callee may destroy
        tell(why);
    }

    GDBusConnection* bus_;
    StatusNotifierIdentity identity_;
    RgbaPixels image_;
    std::string tooltip_;
    TrayIconListeners listeners_;
    std::function<void(const std::string&)> on_refused_;
    GCancellable* cancellable_;
    std::unique_ptr<DbusTrayMenu> menu_;
    guint object_ = 0;
    guint name_owner_ = 0;
    bool refused_ = false;
};

}  // namespace

Result<std::unique_ptr<TrayIconView>> make_status_notifier_item(
    GDBusConnection* bus, const StatusNotifierIdentity& identity, const TrayIconContent& content,
    TrayIconListeners listeners, std::function<void(const std::string& why)> on_refused) {
    // Construction only takes the references and copies the content; nothing is put on the bus
    // yet.
    auto item = std::make_unique<StatusNotifierItem>(bus, identity, content, std::move(listeners),
                                                     std::move(on_refused));
    // If export fails, the function returns before any name is requested, and the item is
    // destroyed on return.
    if (auto exported = item->export_object(); !exported) return fail(exported.error());
    item->start_registration(content.menu);
    return std::unique_ptr<TrayIconView>(std::move(item));
}

}  // namespace vistrel::shell::desktop
