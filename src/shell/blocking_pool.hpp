#pragma once
// Threads for work that blocks: a modal dialog, a network exchange. A thread is started
// whenever work arrives and every thread is busy, so blocking work never queues behind other
// blocking work (ten stalled requests do not hold up a save dialog). Threads are kept for
// later work once started.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel::shell {

class BlockingPool {
public:
    BlockingPool() = default;
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Refused (the work is destroyed unrun) once the pool has been shut down.
    void submit(std::function<void()> work);
    // Takes no more work, drops work not yet started and waits for the running work to end.
    void shutdown();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool ending_ = false;
};

}  // namespace vistrel::shell
