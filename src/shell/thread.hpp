#pragma once
// A thread with a chosen stack reservation, for work that needs more than the default.
#include <cstddef>
#include <functional>
#include <memory>

#include "common/result.hpp"

namespace vistrel::shell {

// A started thread; join it with join_thread.
class StackThread {
public:
    struct Native;
    explicit StackThread(std::function<void()> work);
    ~StackThread();
    std::function<void()> work;
    std::unique_ptr<Native> native;
};

// Starts `work` on a new thread with `stack_bytes` of stack; fails with the system's reason.
Result<std::unique_ptr<StackThread>> spawn_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

// Waits for the thread to end.
void join_thread(std::unique_ptr<StackThread> thread);

}  // namespace vistrel::shell
