// A small program on the real GTK backend for end-to-end tests. It serves test pages, answers
// test commands and takes orders as JSON lines on standard input; each order runs on a worker
// of the runtime (never the main thread) and its result is printed as a JSON line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include "probe_commands.hpp"
#include "probe_output.hpp"
#include "probe_pages.hpp"
#include "shell/app.hpp"
#include "shell/gtk/gtk_platform.hpp"
#include "shell/plugins.hpp"

namespace {

using namespace vistrel;
using shell::Json;

// An order {"label":"a"} opens page "probe.html" visible, decorated, resizable and focused, since
// each flag falls back to the default written beside it. Position and size are read only when
// present, each as a two-element array.
shell::WindowOptions window_options(const Json& order) {
    auto builder = shell::new_window_builder(order.value("label", ""), order.value("page", "probe.html"));
    if (order.contains("position")) builder.window_option_position(order["position"][0], order["position"][1]);
    if (order.contains("size")) builder.window_option_inner_size(order["size"][0], order["size"][1]);
    if (order.contains("title")) builder.window_option_title(order["title"]);
    builder.window_option_visible(order.value("visible", true))
        .window_option_transparent(order.value("transparent", false))
        .window_option_decorations(order.value("decorations", true))
        .window_option_always_on_top(order.value("always_on_top", false))
        .window_option_skip_taskbar(order.value("skip_taskbar", false))
        .window_option_resizable(order.value("resizable", true))
        .window_option_minimizable(order.value("minimizable", true))
        .window_option_maximizable(order.value("maximizable", true))
        .window_option_focused(order.value("focused", true))
        .window_option_focusable(order.value("focusable", true))
        .window_option_shadow(order.value("shadow", true));
    return builder.options();
}

// On failure the reply carries the error text next to "ok": false; on success it is just {"ok":
// true}.
Json outcome(const Result<void>& done) {
    return done ? Json{{"ok", true}} : Json{{"ok", false}, {"error", done.error()}};
}

// The monitor read plainly, or, with "beneath", also shown beneath the order's window "label"
// darkened by "dim".
Result<shell::RgbaPixels> read_monitor(const shell::AppHandle& app, const Json& order,
                                       const shell::MonitorRecord& monitor) {
    // With "beneath" unset this is a plain monitor capture. Otherwise "dim" defaults to 0.0 and an
    // empty once-shown callback is passed.
    if (!order.value("beneath", false)) return app.screens().capture_monitor_image(monitor);
    return app.windows().capture_beneath_window(order.value("label", ""), monitor, order.value("dim", 0.0), {});
}

// Writes the RGBA bytes of the monitor the order names ("index") to its "file".
Json capture(const shell::AppHandle& app, const Json& order) {
    // The monitor list is read fresh for each order. An index equal to or past the count, such as
    // 2 with two monitors, is refused before any pixels are read.
    auto monitors = app.screens().list_monitors();
    if (!monitors) return {{"ok", false}, {"error", monitors.error()}};
    const auto index = order.value("index", std::size_t{0});
    if (index >= monitors->size()) return {{"ok", false}, {"error", "no such monitor"}};
    auto pixels = read_monitor(app, order, (*monitors)[index]);
    if (!pixels) return {{"ok", false}, {"error", pixels.error()}};
    // The stream is a temporary, so the file is written and closed within this statement. A
    // missing "file" gives an empty path.
    std::ofstream(order.value("file", ""), std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels->bytes.data()), static_cast<std::streamsize>(pixels->bytes.size()));
    return {{"ok", true}, {"value", {{"width", pixels->width}, {"height", pixels->height}}}};
}

// Each monitor becomes one JSON object with its name, origin, size, scale factor and primary flag,
// kept in list order.
Json monitors(const shell::AppHandle& app) {
    auto list = app.screens().list_monitors();
    if (!list) return {{"ok", false}, {"error", list.error()}};
    Json value = Json::array();
    for (const auto& m : *list)
        value.push_back({{"name", m.name}, {"x", m.x}, {"y", m.y}, {"width", m.width}, {"height", m.height},
                         {"scale_factor", m.scale_factor}, {"primary", m.primary}});
    return {{"ok", true}, {"value", value}};
}

// Finds the order by comparing "op" against each known name in turn. Window actions reply through
// outcome, and queries put their answer under "value". An unknown or missing op gives an "unknown
// order" error that names it.
Json perform(const shell::AppHandle& app, probe::ProbeCommands& commands, const Json& order) {
    auto& windows = app.windows();
    const std::string op = order.value("op", "");
    const std::string label = order.value("label", "");
    if (op == "open") return outcome(windows.build_webview_window(window_options(order)));
    if (op == "close") return outcome(windows.close_window(label));
    if (op == "show") return outcome(windows.show_window(label));
    if (op == "hide") return outcome(windows.hide_window(label));
    if (op == "focus") return outcome(windows.focus_window(label));
    if (op == "click_through") return outcome(windows.set_window_click_through(label, order.value("on", true)));
    if (op == "emit") return outcome(windows.emit_event_to_window(label, order.value("event", ""), order["payload"]));
    if (op == "emit_all") return outcome(windows.emit_event_to_all(order.value("event", ""), order["payload"]));
    if (op == "labels") return {{"ok", true}, {"value", windows.window_labels()}};
    if (op == "exists") return {{"ok", true}, {"value", windows.window_exists(label)}};
    // Reports whether the worker running this order is the main thread.
    if (op == "on_main_thread") return {{"ok", true}, {"value", app.loop().on_main_thread()}};
    if (op == "monitors") return monitors(app);
    if (op == "capture") return capture(app, order);
    // The reply holds only the boolean that ProbeCommands::release returns for the label.
    if (op == "release") return {{"ok", commands.release(label)}};
    // Replies ok as soon as the exit is requested; whether the process ends is decided by the
    // ExitRequested handler in main.
    if (op == "exit") {
        shell::exit_app(app, order.value("code", 0));
        return {{"ok", true}};
    }
    return {{"ok", false}, {"error", "unknown order " + op}};
}

// The parameters are taken by value, so the coroutine frame owns the handle, the shared commands
// and the order after read_orders moves on. The "kind" and "id" tags let a test pair replies with
// orders even when they finish out of order; a missing id is reported as 0.
shell::Task<void> run_order(shell::AppHandle app, std::shared_ptr<probe::ProbeCommands> commands, Json order) {
    Json result = perform(app, *commands, order);
    result["kind"] = "result";
    result["id"] = order.value("id", 0);
    probe::emit_line(result);
    co_return;
}

// Runs on a detached thread and reads one JSON object per line until standard input ends. Lines
// that do not parse (parsing with exceptions off gives a discarded value) or that are not objects
// are skipped. Each valid order is spawned without waiting, so several can run at once.
void read_orders(shell::AppHandle app, std::shared_ptr<probe::ProbeCommands> commands) {
    std::string line;
    while (std::getline(std::cin, line)) {
        Json order = Json::parse(line, nullptr, false);
        if (order.is_object()) shell::spawn_async_task(app, run_order(app, commands, std::move(order)));
    }
    // Asks for exit code 0, which the run callback in main does not prevent.
    shell::exit_app(app, 0);  // nobody left to give orders
}

// The admission rule given to the app context. Only the seven listed shell operations are allowed,
// and only for labels that do not start with "stranger": rfind(…, 0) is a prefix test, so
// "stranger-1" is refused but "a-stranger" is not.
bool probe_admits(const std::string& operation, const std::string& label) {
    static const std::set<std::string> kAdmitted = {"event.listen",  "event.unlisten", "window.close",
                                                    "window.hide",   "window.show",    "window.setFocus",
                                                    "window.setIgnoreCursorEvents"};
    return label.rfind("stranger", 0) != 0 && kAdmitted.count(operation) > 0;
}

shell::RgbaPixels probe_icon() {
    // 16 × 16 pixels of 4 bytes each gives 1024 bytes, all zero.
    shell::RgbaPixels icon{16, 16, shell::Bytes(16 * 16 * 4)};
    // Sets the first and fourth byte of every pixel to 0xFF and leaves the second and third at
    // zero.
    for (std::size_t i = 0; i < icon.bytes.size(); i += 4) icon.bytes[i] = icon.bytes[i + 3] = 0xFF;
    return icon;
}

}  // namespace

int main() {
    auto commands = std::make_shared<probe::ProbeCommands>();
    shell::AppBuilder builder(&shell::gtk::make_gtk_platform);
    // A second launch is reported as a "second-instance" line carrying its arguments and working
    // directory.
    builder.add_plugin(shell::init_single_instance_plugin(
        [](const shell::AppHandle&, std::vector<std::string> args, std::string cwd) {
            probe::emit_line({{"kind", "second-instance"}, {"args", args}, {"cwd", cwd}});
        }));
    // Page commands and the order reader share the one ProbeCommands, so a "release" order acts on
    // the same state the pages use.
    builder.set_command_dispatcher([commands](shell::CommandCall& call) { return commands->dispatch(call); });
    // The order reader starts only once setup has handed over a working AppHandle. The "ready"
    // line records whether the hook itself ran on the main thread.
    builder.set_setup_hook([commands](shell::AppHandle app) -> Result<void> {
        std::thread(read_orders, app, commands).detach();
        probe::emit_line({{"kind", "ready"}, {"on_main_thread", app.loop().on_main_thread()}});
        return {};
    });

    // The identifier comes from VISTREL_PROBE_ID when it is set, and otherwise from the fixed
    // default.
    const char* id = std::getenv("VISTREL_PROBE_ID");
    shell::AppContext context{"Probe", "0.0.1", id ? id : "com.vistrel.probe", &probe::serve_probe_page,
                              &probe_admits, probe_icon()};
    auto built = shell::build_app(std::move(builder), std::move(context));
    if (!built) {
        std::fprintf(stderr, "erro fatal ao iniciar Vistrel: %s\n", built.error().c_str());
        return 1;
    }
    // build_app yields a variant, and only a process that holds an AppHandle goes on to run the
    // app.
    const auto* app = std::get_if<shell::AppHandle>(&built.value());
    if (!app) return 0;  // handed over to the running probe
    // Only ExitRequested events are handled. Each one is printed with its code, or with null when
    // it has none.
    const int code = shell::run_app(*app, [](const shell::AppHandle&, shell::RunEvent& event) {
        if (event.kind != shell::RunEvent::Kind::ExitRequested) return;
        probe::emit_line({{"kind", "exit-requested"}, {"code", event.exit_code ? Json(*event.exit_code) : Json()}});
        // Like the program: closing the last window does not end it, an exit code does.
        if (!event.exit_code) event.prevent_exit();
    });
    // std::_Exit skips flushing stdio buffers, so output still buffered on standard output would
    // be lost without this flush.
    std::fflush(stdout);
    std::_Exit(code);  // the order reader may still block on standard input
}
