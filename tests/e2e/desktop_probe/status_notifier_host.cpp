// A desktop's tray host over D-Bus for the end-to-end tests: owns org.kde.StatusNotifierWatcher
// on the session bus, takes items' registrations and lets the test talk to them.
//
// Every output line is one JSON object:
//   {"event": "watcher"}                                  the watcher's name is owned
//   {"event": "registered", "service": s, "path": p}      an item registered (its bus name, object)
//   {"event": "unregistered", "service": s}               a registered item left the bus
//   {"event": "refused", "service": s}                    a registration turned down (see "refuse")
//   {"event": "signal", "sender": s, "path": p, "interface": i, "name": n, "args": [...]}
//                                                         an item's or a menu's signal
//   {"reply": value} / {"error": text}                    the answer to a call, in order
// Commands, one a line on standard input:
//   call <bus name> <path> <interface> <method> <arguments as GVariant text, a tuple>
//   release    gives the watcher's name up (as a tray host that quits)
//   own        takes it again
//   refuse     turns every later registration down with an error; "accept" ends that
// Values are GVariants as JSON: tuples and arrays as lists, dictionaries as objects, variants
// as what they hold, byte arrays as lists of numbers.
#include <gio/gio.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Serves as both the bus name this process owns and the interface name under which it emits
// registration signals from kWatcherPath.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// Both methods take one string, and on_watcher_call relies on this when it unpacks every call as
// "(&s)".
constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  </interface>
</node>)xml";

GDBusConnection* bus;
// Holds the id from the latest own_watcher call. "release" passes it to g_bus_unown_name, and
// "own" overwrites it.
guint watcher_owner = 0;
// Set by "refuse" and cleared by "accept". Only item registrations check it, so host registrations
// are always accepted.
bool refusing = false;
// Example: service ":1.7" with path "/StatusNotifierItem" gives ":1.7/StatusNotifierItem". These
// same strings become the RegisteredStatusNotifierItems property and the argument of the
// registration signals.
std::map<std::string, guint> items;  // "service/path" -> the watch on its bus name

void say(const json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

// Converts recursively: scalars become JSON numbers, booleans or strings, and object paths and
// signatures become plain strings. Anything else is walked as a container of its children.
json to_json(GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return static_cast<bool>(g_variant_get_boolean(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTE)) return g_variant_get_byte(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT16)) return g_variant_get_int16(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT16)) return g_variant_get_uint16(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) return g_variant_get_int64(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) return g_variant_get_uint64(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE)) return g_variant_get_double(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH) ||
        g_variant_is_of_type(value, G_VARIANT_TYPE_SIGNATURE))
        return g_variant_get_string(value, nullptr);
    // Unwraps the variant to the value it holds, and drops the extra reference from
    // g_variant_get_variant once that value is converted.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        json held = to_json(inner);
        g_variant_unref(inner);
        return held;
    }
    // Dictionaries, which are arrays of dict entries, become JSON objects. Tuples, other arrays
    // and stand-alone dict entries become lists.
    const bool dictionary = g_variant_is_of_type(value, G_VARIANT_TYPE_DICTIONARY);
    json out = dictionary ? json::object() : json::array();
    for (gsize i = 0, n = g_variant_n_children(value); i < n; ++i) {
        GVariant* child = g_variant_get_child_value(value, i);
        if (dictionary) {
            GVariant* key = g_variant_get_child_value(child, 0);
            GVariant* entry = g_variant_get_child_value(child, 1);
            json key_json = to_json(key);
            // JSON keys must be strings, so a non-string key is stored as its JSON text; an
            // integer key 5 becomes "5". If a key repeats, the last value wins.
            out[key_json.is_string() ? key_json.get<std::string>() : key_json.dump()] = to_json(entry);
            g_variant_unref(key);
            g_variant_unref(entry);
        } else {
            out.push_back(to_json(child));
        }
        g_variant_unref(child);
    }
    return out;
}

// Runs when a watched bus name loses its owner. Every key starting with that name and a slash is
// removed together with its watch, and StatusNotifierItemUnregistered is emitted for each one.
// After that, a single "unregistered" line is printed for the name.
void on_item_vanished(GDBusConnection*, const gchar* name, gpointer) {
    for (auto it = items.begin(); it != items.end();) {
        // The trailing slash keeps ":1.7" from also matching keys that start with ":1.70/".
        if (it->first.rfind(std::string(name) + "/", 0) == 0) {
            g_bus_unwatch_name(it->second);
            g_dbus_connection_emit_signal(bus, nullptr, kWatcherPath, kWatcherName, "StatusNotifierItemUnregistered",
                                          g_variant_new("(s)", it->first.c_str()), nullptr);
            it = items.erase(it);
        } else {
            ++it;
        }
    }
    say({{"event", "unregistered"}, {"service", name}});
}

// Both methods are unpacked as a borrowed string that points into parameters, so it is valid only
// during this call.
void on_watcher_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    const gchar* argument = nullptr;
    g_variant_get(parameters, "(&s)", &argument);
    // The error goes back to the caller, and the item is neither stored nor announced.
    if (std::string(method) == "RegisterStatusNotifierItem" && refusing) {
        say({{"event", "refused"}, {"service", argument}});
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "refused");
        return;
    }
    if (std::string(method) == "RegisterStatusNotifierItem") {
        // A bus name means its /StatusNotifierItem; an object path means the caller's object.
        const bool is_path = argument[0] == '/';
        const std::string service = is_path ? sender : argument;
        const std::string path = is_path ? argument : "/StatusNotifierItem";
        // Example: the argument "/tray" from sender ":1.9" gives the key ":1.9/tray", and the
        // argument ":1.9" gives ":1.9/StatusNotifierItem".
        const std::string key = service + path;
        // A repeated registration keeps its first watch, but the signal and the "registered" line
        // below are still repeated.
        if (!items.count(key))
            items[key] = g_bus_watch_name_on_connection(bus, service.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                        on_item_vanished, nullptr, nullptr);
        g_dbus_connection_emit_signal(bus, nullptr, kWatcherPath, kWatcherName, "StatusNotifierItemRegistered",
                                      g_variant_new("(s)", key.c_str()), nullptr);
        say({{"event", "registered"}, {"service", service}, {"path", path}});
    }
    // RegisterStatusNotifierHost also ends here: it gets an empty reply and nothing is recorded.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Any property name other than the first two gets the item list. The list comes out sorted by key
// because items is a std::map.
GVariant* on_watcher_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                              GError**, gpointer) {
    const std::string name = property;
    if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (name == "ProtocolVersion") return g_variant_new_int32(0);
    GVariantBuilder registered;
    g_variant_builder_init(&registered, G_VARIANT_TYPE("as"));
    for (const auto& [key, watch] : items) g_variant_builder_add(&registered, "s", key.c_str());
    return g_variant_builder_end(&registered);
}

// main subscribes this for any sender and path on the item and menu interfaces. parameters is the
// signal's tuple, so "args" is always a JSON list.
void on_signal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface, const gchar* name,
               GVariant* parameters, gpointer) {
    say({{"event", "signal"}, {"sender", sender}, {"path", path}, {"interface", interface}, {"name", name},
         {"args", to_json(parameters)}});
}

// Only gaining the name is reported; failing to get it or losing it prints nothing.
void on_watcher_owned(GDBusConnection*, const gchar*, gpointer) { say({{"event", "watcher"}}); }

// No flags are passed, so while another process owns the name the request waits. The "watcher"
// line appears only once the name is actually acquired.
void own_watcher() {
    watcher_owner = g_bus_own_name_on_connection(bus, kWatcherName, G_BUS_NAME_OWNER_FLAGS_NONE, on_watcher_owned,
                                                 nullptr, nullptr, nullptr);
}

// Each "call" command produces exactly one reply line or error line, printed when its reply
// arrives.
void on_reply(GObject*, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(bus, result, &error);
    if (!reply) {
        say({{"error", error->message}});
        g_error_free(error);
        return;
    }
    say({{"reply", to_json(reply)}});
    g_variant_unref(reply);
}

// The first word picks the command. release, refuse, accept and own answer at once with a null
// reply, while call answers later through on_reply.
void run_command(const std::string& line) {
    std::istringstream words(line);
    std::string command, destination, path, interface, method;
    words >> command;
    if (command == "release") {
        // Registered items keep their entries, and no signal or line announces them.
        g_bus_unown_name(watcher_owner);
        say({{"reply", nullptr}});
        return;
    }
    if (command == "refuse" || command == "accept") {
        refusing = command == "refuse";
        say({{"reply", nullptr}});
        return;
    }
    if (command == "own") {
        own_watcher();
        say({{"reply", nullptr}});
        return;
    }
    // A call needs all four routing words. If one is missing, or the first word is anything else,
    // the whole line is echoed back in the error.
    if (command != "call" || !(words >> destination >> path >> interface >> method)) {
        say({{"error", "unknown command: " + line}});
        return;
    }
    std::string arguments;
    // The rest of the line, with leading spaces skipped, is one GVariant text such as "(int32 0,
    // int32 0)". An empty rest becomes the empty tuple, so methods without arguments need no "()".
    std::getline(words >> std::ws, arguments);
    GError* error = nullptr;
    // No expected type is given, so the text decides the types. It must still form a tuple for the
    // bus call to accept it.
    GVariant* parameters = g_variant_parse(nullptr, arguments.empty() ? "()" : arguments.c_str(), nullptr, nullptr,
                                           &error);
    if (!parameters) {
        say({{"error", std::string("bad arguments: ") + error->message}});
        g_error_free(error);
        return;
    }
    // The call is asynchronous with the default timeout, so standard input keeps being read while
    // it is pending.
    g_dbus_connection_call(bus, destination.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_reply, nullptr);
}

// Any status other than a full line, including end of input, stops the main loop and so ends the
// process.
gboolean on_input(GIOChannel* input, GIOCondition, gpointer loop) {
    gchar* line = nullptr;
    gsize length = 0;
    if (g_io_channel_read_line(input, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }
    std::string text(line, length);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    run_command(text);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "status_notifier_host: %s\n", error->message);
        return 2;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    static const GDBusInterfaceVTable vtable{on_watcher_call, on_watcher_property, nullptr, {}};
    // The object is registered before the name is requested, so it is already in place once the
    // name is owned.
    g_dbus_connection_register_object(bus, kWatcherPath, node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
    // Null sender, path and member match every signal of these two interfaces.
    for (const char* interface : {"org.kde.StatusNotifierItem", "com.canonical.dbusmenu"})
        g_dbus_connection_signal_subscribe(bus, nullptr, interface, nullptr, nullptr, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, nullptr, nullptr);
    own_watcher();

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // Descriptor 0 is standard input. Watching HUP as well lets a closed pipe reach on_input and
    // end the loop.
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), on_input, loop);
    g_main_loop_run(loop);
    return 0;
}
