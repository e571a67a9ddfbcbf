/*
 * Runs coroutine tasks on a worker pool, logs any exception that ends one, and shuts down in a
 * fixed order.
 */
#include "shell/runtime.hpp"

#include <exception>

#include "log/log.hpp"

namespace vistrel::shell {

Runtime::Runtime(unsigned workers) : workers_(workers) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(Task<void> task) {
    asio::co_spawn(workers_, std::move(task), [](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            log::error(log::kShell, fmt::format("tarefa encerrada por falha: {}", e.what()));
        } catch (...) {
            log::error(log::kShell, "tarefa encerrada por falha");
        }
    });
}

void Runtime::shutdown() {
    // Stop is requested first so blocking work can give up; then the workers stop and the blocking
    // pool shuts down before the join.
    stopping_.request_stop();
    workers_.stop();
    blocking_.shutdown();
    workers_.join();
}

Task<void> async_sleep(std::chrono::milliseconds duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace vistrel::shell
