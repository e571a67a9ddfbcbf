#pragma once
// Runs command bodies and other tasks on an application's runtime, as the dispatcher does,
// and waits for their outcome from the test's thread.
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "shell/app.hpp"

namespace vistrel::commands::test {

// A future needs a value to begin with, which a Result does not have.
template <typename T>
shell::Task<std::optional<T>> optional_outcome(shell::Task<T> task) {
    co_return co_await std::move(task);
}

// Starts a command body on the runtime, as the dispatcher does.
template <typename T>
std::future<std::optional<T>> start(const shell::AppHandle& app, shell::Task<T> task) {
    return asio::co_spawn(app.runtime().executor(), optional_outcome(std::move(task)), asio::use_future);
}

// Waits for a started task's answer (a badge keeps it up to 2 s).
template <typename T>
T answer_of(std::future<std::optional<T>>& answer) {
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        throw std::runtime_error("the command did not answer");
    return std::move(*answer.get());
}

template <typename T>
T finish(const shell::AppHandle& app, shell::Task<T> task) {
    auto answer = start(app, std::move(task));
    return answer_of(answer);
}

}  // namespace vistrel::commands::test
