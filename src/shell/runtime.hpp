#pragma once
// The asynchronous runtime: a pool of worker threads for tasks, a pool of threads for
// blocking work that grows as needed, and timers. Tasks are C++20 coroutines on Asio.
//
// Coroutine rule: a task takes its inputs by value as parameters of a coroutine function,
// never through the captures of a lambda that dies before the task ends.
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <variant>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include "shell/blocking_pool.hpp"

namespace vistrel::shell {

template <typename T = void>
using Task = asio::awaitable<T>;

class Runtime {
public:
    explicit Runtime(unsigned workers);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::thread_pool::executor_type executor() { return workers_.get_executor(); }
    BlockingPool& blocking() { return blocking_; }
    // Asked to stop when the runtime shuts down: blocking work that waits on something outside
    // (a network peer) watches it and gives up.
    std::stop_token stop_token() const { return stopping_.get_token(); }

    // Starts a task and forgets it; an exception escaping the task ends only that task.
    void spawn(Task<void> task);
    // Stops accepting work, asks blocking work to stop and joins every thread.
    void shutdown();

private:
    std::stop_source stopping_;
    asio::thread_pool workers_;
    BlockingPool blocking_;
};

// Waits without holding a thread.
Task<void> async_sleep(std::chrono::milliseconds duration);

// Runs `work` on the blocking pool; the awaiting task holds no worker thread meanwhile and
// resumes on its own executor. An exception of `work` comes back to the awaiting task.
template <typename F>
Task<std::invoke_result_t<F>> run_blocking_on(Runtime& runtime, F work) {
    using R = std::invoke_result_t<F>;
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    auto initiate = [&runtime](auto handler, F job) {
        auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
        runtime.blocking().submit([waiting, job = std::move(job)]() mutable {
            std::exception_ptr error;
            std::optional<Value> value;
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                    value.emplace();
                } else {
                    value.emplace(job());
                }
            } catch (...) {
                error = std::current_exception();
            }
            auto home = asio::get_associated_executor(*waiting);
            asio::post(home, [waiting, error, value = std::move(value)]() mutable {
                (*waiting)(error, std::move(value));
            });
        });
    };
    auto value = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, std::optional<Value>)>(
        std::move(initiate), asio::use_awaitable, std::move(work));
    if constexpr (!std::is_void_v<R>) co_return std::move(*value);
}

}  // namespace vistrel::shell
