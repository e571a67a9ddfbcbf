#pragma once
// The one way to run work on the main thread and get its value back. Inline when already
// there (waiting for its own loop would never end). Once the loop has stopped, the call fails
// at once: the loop destroys work it will never run, which breaks the promise waited on.
#include <future>
#include <memory>
#include <type_traits>

#include "common/result.hpp"
#include "shell/platform.hpp"

namespace vistrel::shell {

inline constexpr const char* kLoopStopped = "o loop de eventos já terminou";

namespace detail {

template <typename T>
struct AsResult {
    using type = Result<T>;
};
template <typename T>
struct AsResult<Result<T>> {
    using type = Result<T>;
};

template <typename F>
using MainThreadResult = typename AsResult<std::invoke_result_t<F>>::type;

template <typename F>
MainThreadResult<F> invoke_as_result(F& work) {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        work();
        return {};
    } else {
        return work();
    }
}

}  // namespace detail

// The work's value as a Result (a Result value is passed on as it is), or kLoopStopped.
template <typename F>
detail::MainThreadResult<F> run_on_main_thread(EventLoop& loop, F work) {
    using Answer = detail::MainThreadResult<F>;
    if (loop.on_main_thread()) return detail::invoke_as_result(work);
    auto done = std::make_shared<std::promise<Answer>>();
    auto answer = done->get_future();
    // Only the posted work holds the promise, so destroying the work breaks it.
    loop.post([done = std::move(done), work = std::move(work)]() mutable { done->set_value(detail::invoke_as_result(work)); });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return fail(kLoopStopped);
    }
}

}  // namespace vistrel::shell
