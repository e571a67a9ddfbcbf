#pragma once
// Hands work to the GTK main thread and waits for its value; runs it inline when the
// caller is already there, since waiting for its own loop would never end.
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

#include <glib.h>

namespace vistrel::shell::desktop {

// Queues `work` on a GLib main context (nullptr: the main loop's) without waiting. An idle
// source rather than g_main_context_invoke: before a loop runs nobody owns its context, and
// invoke would then run the work on the caller's thread.
void post_to_context(GMainContext* context, std::function<void()> work);

class GtkMainThread {
public:
    // Made on the thread that initialised GTK and runs its loop.
    GtkMainThread() : id_(std::this_thread::get_id()) {}

    bool here() const { return std::this_thread::get_id() == id_; }

    template <typename F>
    std::invoke_result_t<F> run(F work) const {
        using R = std::invoke_result_t<F>;
        if (here()) return work();
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
        auto result = task->get_future();
        post_to_context(nullptr, [task] { (*task)(); });
        return result.get();
    }

private:
    std::thread::id id_;
};

}  // namespace vistrel::shell::desktop
