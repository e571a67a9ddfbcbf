// Other desktop clients for the end-to-end tests, each alive until its standard input closes:
//   desktop_test_helper grab <X keysym name> [ctrl] [shift] [alt] [super]
//       holds a key combination the way another program would; prints "grabbed" or "refused"
//   desktop_test_helper silent-notifications
//       owns the notification service's bus name and never answers a call; prints "owned"
#include <gio/gio.h>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && !std::strcmp(argv[1], "grab")) return grab(argc, argv);
    if (argc == 2 && !std::strcmp(argv[1], "silent-notifications")) return silent_notifications();
    std::fprintf(stderr, "usage: desktop_test_helper grab <keysym> [ctrl|shift|alt|super]... | silent-notifications\n");
    return 2;
}
