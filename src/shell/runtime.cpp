#include "shell/runtime.hpp"

#include <exception>

#include "log/log.hpp"

namespace vistrel::shell {

Runtime::Runtime(unsigned workers, unsigned blocking_threads) : workers_(workers), blocking_(blocking_threads) {}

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
    workers_.stop();
    blocking_.stop();
    workers_.join();
    blocking_.join();
}

Task<void> async_sleep(std::chrono::milliseconds duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace vistrel::shell
