#pragma once
// A small fixed set of threads that runs the numbered parts of one job side by side.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel::image {

class WorkerPool {
public:
    // `threads` helpers besides the calling thread, which always takes part as well.
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // One helper per hardware thread besides the caller, created on first use.
    static WorkerPool& shared();

    // Threads that can work on one job at once, the caller included.
    std::size_t concurrency() const { return threads_.size() + 1; }

    // Runs part(0) … part(count - 1), in any order and on any thread, and returns once all
    // have finished. Several callers may run jobs at the same time. The first exception a
    // part throws is rethrown here after the others are done.
    void run(std::size_t count, const std::function<void(std::size_t)>& part);

private:
    struct Job;

    void work();
    // Claims the next part of `job` under the lock; false when none is left.
    bool claim(Job& job, std::size_t& index);
    void finish(Job& job, std::exception_ptr error);
    void run_part(Job& job, std::size_t index);

    std::mutex mutex_;
    std::condition_variable work_available_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vistrel::image
