#include "shell/gtk/event_loop.hpp"

#include <glib.h>

namespace vistrel::shell::gtk {

GtkEventLoop::GtkEventLoop() : main_(std::this_thread::get_id()) {}

GtkEventLoop::~GtkEventLoop() {
    g_idle_remove_by_data(this);
    if (main_loop_) g_main_loop_unref(main_loop_);
}

int GtkEventLoop::run(std::function<void()> on_ready, std::function<void(RunEvent&)> on_event) {
    on_event_ = std::move(on_event);
    main_loop_ = g_main_loop_new(nullptr, FALSE);
    post([this, on_ready = std::move(on_ready)] {
        if (on_ready) on_ready();
        RunEvent ready{RunEvent::Kind::Ready};
        on_event_(ready);
    });
    g_main_loop_run(main_loop_);
    stop();
    RunEvent exit{RunEvent::Kind::Exit, exit_code_};
    on_event_(exit);
    return exit_code_;
}

void GtkEventLoop::wake() {
    // g_idle_add is safe from any thread and wakes the main context.
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::drain, this, nullptr);
}

// Takes one piece of work at a time: work that runs a nested loop (a modal dialog) lets later
// work run inside it, and once the loop stops nothing further runs.
int GtkEventLoop::drain(void* self) {
    auto* loop = static_cast<GtkEventLoop*>(self);
    while (auto work = loop->next_work()) work();
    return G_SOURCE_REMOVE;
}

bool GtkEventLoop::on_main_thread() const { return std::this_thread::get_id() == main_; }

void GtkEventLoop::request_exit(int code) {
    post([this, code] { raise_exit_request(code); });
}

void GtkEventLoop::raise_exit_request(std::optional<int> code) {
    if (!main_loop_ || !g_main_loop_is_running(main_loop_)) return;
    RunEvent request{RunEvent::Kind::ExitRequested, code};
    on_event_(request);
    if (request.exit_prevented) return;
    exit_code_ = code.value_or(0);
    stop();
    g_main_loop_quit(main_loop_);
}

}  // namespace vistrel::shell::gtk
