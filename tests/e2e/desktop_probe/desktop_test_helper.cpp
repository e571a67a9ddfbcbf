// Other desktop clients for the end-to-end tests, each alive until its standard input closes:
//   desktop_test_helper grab <X keysym name> [ctrl] [shift] [alt] [super]
//       holds a key combination the way another program would; prints "grabbed" or "refused"
//   desktop_test_helper silent-notifications
//       owns the notification service's bus name and never answers a call; prints "owned"
//   desktop_test_helper tooltip <text>
//       a small window whose tooltip is <text>; prints "shown <window id>" once it is mapped
//   desktop_test_helper menu <entry>... ("-" is a separator)
//       a small window that pops up a menu of these entries on a right click; prints "shown <window id>"
// The last two draw a tooltip or a menu exactly as GTK draws anybody's, to compare with another
// program's on the same display.
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void wait_for_end_of_input() {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

bool refused = false;
int note_error(Display*, XErrorEvent* event) {
    if (event->error_code == BadAccess) refused = true;
    return 0;
}

int grab(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    unsigned modifiers = 0;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "ctrl")) modifiers |= ControlMask;
        if (!std::strcmp(argv[i], "shift")) modifiers |= ShiftMask;
        if (!std::strcmp(argv[i], "alt")) modifiers |= Mod1Mask;
        if (!std::strcmp(argv[i], "super")) modifiers |= Mod4Mask;
    }
    XSetErrorHandler(note_error);
    const KeyCode keycode = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
    XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    say(refused ? "refused" : "grabbed");
    wait_for_end_of_input();
    XCloseDisplay(display);
    return 0;
}

constexpr const char* kNotificationsXml = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

int silent_notifications() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 2;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kNotificationsXml, nullptr);
    static const GDBusInterfaceVTable never_answer = {
        // Keeps every call pending: the invocation is held and never returned.
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* invocation, gpointer) { g_object_ref(invocation); },
        nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &never_answer,
                                      nullptr, nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer) { say("owned"); },
        [](GDBusConnection*, const gchar*, gpointer) { say("refused"); }, nullptr, nullptr);
    std::thread([loop] {
        wait_for_end_of_input();
        g_main_loop_quit(loop);
    }).detach();
    g_main_loop_run(loop);
    return 0;
}

// Shows `window` at the top left corner, says its id once mapped and runs until input ends.
int run_reference_window(GtkWidget* window) {
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 80, 40);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                         const auto id = GDK_WINDOW_XID(gtk_widget_get_window(widget));
                         std::printf("shown %lu\n", static_cast<unsigned long>(id));
                         std::fflush(stdout);
                         return FALSE;
                     }),
                     nullptr);
    gtk_widget_show_all(window);
    std::thread([] {
        wait_for_end_of_input();
        g_idle_add(+[](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        }, nullptr);
    }).detach();
    gtk_main();
    return 0;
}

int tooltip(const char* text) {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_tooltip_text(window, text);
    return run_reference_window(window);
}

int menu(int argc, char** argv) {
    gtk_init(nullptr, nullptr);
    GtkWidget* menu = gtk_menu_new();
    for (int i = 2; i < argc; ++i) {
        GtkWidget* item = !std::strcmp(argv[i], "-") ? gtk_separator_menu_item_new()
                                                     : gtk_menu_item_new_with_label(argv[i]);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer menu) -> gboolean {
                         if (event->button != GDK_BUTTON_SECONDARY) return FALSE;
                         gtk_menu_popup_at_pointer(GTK_MENU(menu), reinterpret_cast<GdkEvent*>(event));
                         return TRUE;
                     }),
                     menu);
    return run_reference_window(window);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && !std::strcmp(argv[1], "grab")) return grab(argc, argv);
    if (argc == 2 && !std::strcmp(argv[1], "silent-notifications")) return silent_notifications();
    if (argc == 3 && !std::strcmp(argv[1], "tooltip")) return tooltip(argv[2]);
    if (argc >= 3 && !std::strcmp(argv[1], "menu")) return menu(argc, argv);
    std::fprintf(stderr,
                 "usage: desktop_test_helper grab <keysym> [ctrl|shift|alt|super]... | silent-notifications"
                 " | tooltip <text> | menu <entry>...\n");
    return 2;
}
