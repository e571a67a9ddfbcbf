#pragma once
// Runs a task on the application's runtime and waits for it to end.
#include <chrono>
#include <future>
#include <memory>

#include "shell/app.hpp"

namespace vistrel::testing {

namespace detail {
inline shell::Task<void> signal_after(shell::Task<void> task, std::shared_ptr<std::promise<void>> done) {
    co_await std::move(task);
    done->set_value();
}
}  // namespace detail

// False when the task has not ended within `limit`.
inline bool run_task_to_end(const shell::AppHandle& app, shell::Task<void> task,
                            std::chrono::seconds limit = std::chrono::seconds(10)) {
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    shell::spawn_async_task(app, detail::signal_after(std::move(task), done));
    return ended.wait_for(limit) == std::future_status::ready;
}

}  // namespace vistrel::testing
