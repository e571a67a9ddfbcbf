// Drives the desktop facilities for the end-to-end tests. Reads one command per line on
// standard input, runs it on a thread other than GTK's (so every call crosses threads as the
// program's workers do) and writes "reply ok ...", "reply error ..." or, whenever a
// facility calls back or logs a warning, "event ..." lines to standard output.
#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "log/log.hpp"
#include "shell/embedded_rgba.hpp"
#include "shell/gtk/desktop_facilities.hpp"
#include "shell/gtk/event_loop.hpp"
#include "shell/keys/key_names.hpp"
#include "tray_icon.hpp"

namespace {

using namespace vistrel::shell;

// Serializes whole output lines written by the command thread, GTK callbacks and the log observer.
std::mutex output_mutex;
// Set in main before the command thread starts, so thread_name compares against a fixed value.
std::thread::id gtk_thread;

void say(const std::string& line) {
    std::lock_guard lock(output_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed after every line so the test sees each reply or event at once, even with stdout
    // connected to a pipe.
    std::fflush(stdout);
}

std::string reply(const vistrel::Result<void>& result) {
    return result ? "reply ok" : "reply error " + result.error();
}

// Lets tests check on which thread each callback runs.
const char* thread_name() { return std::this_thread::get_id() == gtk_thread ? "main" : "other"; }

const char* button_name(MouseButton button) {
    switch (button) {
        case MouseButton::Left: return "Left";
        case MouseButton::Middle: return "Middle";
        // Any button other than Left or Middle is printed as "Right".
        default: return "Right";
    }
}

// "a|b" -> {"a", "b"}
std::pair<std::string, std::string> two_parts(const std::string& text) {
    // Splits at the first bar only: "a|b|c" gives "a" and "b|c", and text without a bar gives an
    // empty second part.
    const auto bar = text.find('|');
    if (bar == std::string::npos) return {text, ""};
    return {text.substr(0, bar), text.substr(bar + 1)};
}

std::vector<TrayMenuItem> first_menu() {
    return {{"capture", "Capturar Tela"}, TrayMenuItem::separator(), {"config", "Configurações"},
            {"check_update", "Procurar atualizações"}, TrayMenuItem::separator(), {"quit", "Sair"}};
}

std::string run(Platform& platform, const std::string& command, const std::string& rest) {
    if (command == "tray") {
        return reply(platform.tray->create_tray(
            "main-tray", to_rgba_pixels(vistrel::icons::tray_icon), "Vistrel", first_menu(),
            [](const TrayIconEvent& event) {
                say(std::string("event icon ") + button_name(event.button) + " " +
                    (event.state == MouseButtonState::Down ? "Down" : "Up") + " " + thread_name());
            }));
    }
    if (command == "menu-handlers") {
        // Two handlers are added, so tests can see that one click reaches every handler, each
        // printing its own letter.
        for (const char* name : {"A", "B"})
            platform.tray->add_menu_handler(
                [name](const std::string& id) { say(std::string("event menu ") + name + " " + id); });
        return "reply ok";
    }
    if (command == "update-menu") {
        // rest is the version text, so "update-menu 1.4.0" adds the item "Atualizar para v1.4.0".
        return reply(platform.tray->set_tray_menu(
            "main-tray", {{"do_update", "Atualizar para v" + rest}, TrayMenuItem::separator(),
                          {"capture", "Capturar Tela"}, {"config", "Configurações"}, TrayMenuItem::separator(),
                          {"quit", "Sair"}}));
    }
    if (command == "tooltip") {
        auto [id, text] = two_parts(rest);
        return reply(platform.tray->set_tray_tooltip(id, text));
    }
    if (command == "find") return std::string("reply ok ") + (platform.tray->find_tray_by_id(rest) ? "true" : "false");
    if (command == "hotkey") {
        auto shortcut = parse_global_shortcut(rest);
        // A shortcut that cannot be parsed is reported before any registration is attempted.
        if (!shortcut) return "reply error " + shortcut.error();
        // The callback keeps its own copy of rest, because the command line is gone by the time a
        // key fires.
        return reply(platform.hotkeys->register_global_shortcut(*shortcut, [rest](const Shortcut&, KeyState state) {
            say("event hotkey " + rest + (state == KeyState::Pressed ? " Pressed " : " Released ") + thread_name());
        }));
    }
    if (command == "registered") {
        auto shortcut = parse_global_shortcut(rest);
        // An unparsable shortcut answers "false" instead of an error.
        return std::string("reply ok ") + (shortcut && platform.hotkeys->is_registered(*shortcut) ? "true" : "false");
    }
    if (command == "notify") {
        auto [title, body] = two_parts(rest);
        return reply(platform.notifications->show_notification(title, body));
    }
    if (command == "text") return reply(platform.clipboard->write_text(rest));
    if (command == "image") {
        // image <raw RGBA file> <width> <height>
        std::istringstream args(rest);
        std::string path;
        RgbaPixels image;
        // Width and height follow the path on the line; the file holds the raw pixel bytes.
        args >> path >> image.width >> image.height;
        std::ifstream raw(path, std::ios::binary);
        image.bytes.assign(std::istreambuf_iterator<char>(raw), {});
        return reply(platform.clipboard->write_image(image));
    }
    if (command == "save") {
        auto [title, name] = two_parts(rest);
        auto asked = platform.dialogs->save_file_dialog(title, name, {"Imagens PNG", {"png"}});
        // Three outcomes: the dialog failed, the user cancelled ("none"), or an answer came back
        // as either a path or a URL.
        if (!asked) return "reply error " + asked.error();
        const auto& answer = *asked;
        if (!answer) return "reply ok none";
        return std::string("reply ok ") + (answer->kind == SaveDialogAnswer::Kind::Path ? "path " : "url ") +
               answer->value;
    }
    if (command == "open") return reply(platform.opener->open_url(rest));
    if (command == "autostart") {
        if (rest == "enable") return reply(platform.autostart->enable_autostart());
        if (rest == "disable") return reply(platform.autostart->disable_autostart());
        // Any argument other than enable or disable queries the current state.
        auto enabled = platform.autostart->is_autostart_enabled();
        if (!enabled) return "reply error " + enabled.error();
        return std::string("reply ok ") + (*enabled ? "true" : "false");
    }
    return "reply error unknown command " + command;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 tells the test run that no display was available.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "desktop_probe: no display\n");
        return 2;
    }
    // Must be set before the command thread starts, because callbacks may run as soon as commands
    // arrive.
    gtk_thread = std::this_thread::get_id();
    // The facilities' log records go to standard error: standard output carries the replies. A
    // notification's failure is also an event, since it is the only word of it.
    vistrel::log::configure({.to_stdout = false});
    vistrel::log::add_observer([](const vistrel::log::Record& record) {
        std::fprintf(stderr, "%s\n", record.message.c_str());
        // Only messages with this prefix become events; all others go to standard error only.
        if (record.message.starts_with("notificação \"")) say("event log " + record.message);
    });
    Platform platform;
    platform.loop = std::make_unique<gtk::GtkEventLoop>();
    add_desktop_facilities(platform);

    std::thread commands([&platform] {
        std::string line;
        // Ends on end of input or a "quit" line; either way the event loop is told to exit.
        while (std::getline(std::cin, line) && line != "quit") {
            // The command is the text before the first space, and everything after it is passed on
            // unchanged.
            const auto space = line.find(' ');
            const std::string command = line.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
            say(run(platform, command, rest));
        }
        // Makes the run call below return, so main can join this thread and exit.
        platform.loop->request_exit(0);
    });
    say("ready");
    // Blocks the GTK thread in its event loop until request_exit is called.
    platform.loop->run({}, [](RunEvent&) {});
    commands.join();
    return 0;
}
