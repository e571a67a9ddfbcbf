#pragma once
// Runs a window-system operation on the main thread and waits for its result; inline when
// already there. Once the loop has ended the operation is refused instead of waited for.
#include <future>
#include <memory>
#include <type_traits>

#include "common/result.hpp"
#include "shell/gtk/event_loop.hpp"

namespace vistrel::shell::gtk {

template <typename F>
std::invoke_result_t<F> call_on_main_thread(GtkEventLoop& loop, F work) {
    using R = std::invoke_result_t<F>;
    if (loop.on_main_thread()) return work();
    auto done = std::make_shared<std::promise<R>>();
    auto answer = done->get_future();
    loop.post([done, work = std::move(work)]() mutable { done->set_value(work()); });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return fail("o loop de eventos já terminou");
    }
}

}  // namespace vistrel::shell::gtk
