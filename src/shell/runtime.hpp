#pragma once
// The asynchronous runtime: a pool of worker threads for tasks, a separate pool for
// blocking work, and timers. Tasks are C++20 coroutines on Asio.
//
// Coroutine rule: a task takes its inputs by value as parameters of a coroutine function,
// never through the captures of a lambda that dies before the task ends.
#include <chrono>
#include <type_traits>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

namespace vistrel::shell {

template <typename T = void>
using Task = asio::awaitable<T>;

class Runtime {
public:
    Runtime(unsigned workers, unsigned blocking_threads);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::thread_pool::executor_type executor() { return workers_.get_executor(); }
    asio::thread_pool::executor_type blocking_executor() { return blocking_.get_executor(); }

    // Starts a task and forgets it; an exception escaping the task ends only that task.
    void spawn(Task<void> task);
    // Stops accepting work and joins every thread.
    void shutdown();

private:
    asio::thread_pool workers_;
    asio::thread_pool blocking_;
};

// Waits without holding a thread.
Task<void> async_sleep(std::chrono::milliseconds duration);

// Runs `work` on the blocking pool and resumes the awaiting task on its own executor.
template <typename F>
Task<std::invoke_result_t<F>> run_blocking_on(Runtime& runtime, F work) {
    auto home = co_await asio::this_coro::executor;
    co_await asio::post(runtime.blocking_executor(), asio::use_awaitable);
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        work();
        co_await asio::post(home, asio::use_awaitable);
    } else {
        auto result = work();
        co_await asio::post(home, asio::use_awaitable);
        co_return result;
    }
}

}  // namespace vistrel::shell
