#pragma once
// The GTK main loop as the shell's event loop. Work posted from any thread runs on the
// thread that created the loop (where GTK was initialised).
#include <functional>
#include <optional>
#include <thread>

#include "shell/platform.hpp"

typedef struct _GMainLoop GMainLoop;

namespace vistrel::shell::gtk {

class GtkEventLoop : public EventLoop {
public:
    GtkEventLoop();
    ~GtkEventLoop() override;

    int run(std::function<void()> on_ready, std::function<void(RunEvent&)> on_event) override;
    bool on_main_thread() const override;
    void request_exit(int code) override;

    // Main thread: delivers an exit request (no code when the last window has closed) to the
    // run-event handler and ends the loop unless the handler prevents it.
    void raise_exit_request(std::optional<int> code);

private:
    void wake() override;
    static int drain(void* self);

    const std::thread::id main_;
    GMainLoop* main_loop_ = nullptr;
    std::function<void(RunEvent&)> on_event_;
    int exit_code_ = 0;
};

}  // namespace vistrel::shell::gtk
