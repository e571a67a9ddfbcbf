/*
 * Hands each job to an idle thread, or starts a new thread when too few are idle. Threads loop in
 * serve until shutdown. idle_ counts the threads waiting in serve and is compared with the queue
 * length under the mutex.
 */
#include "shell/blocking_pool.hpp"

namespace vistrel::shell {

BlockingPool::~BlockingPool() { shutdown(); }

void BlockingPool::submit(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (ending_) return;
    queue_.push_back(std::move(work));
    // Example: after a push the queue holds 2 jobs. With 2 idle threads, one is woken. With 1
    // idle, a new thread starts.
    if (idle_ >= queue_.size()) {
        wake_.notify_one();
        return;
    }
    threads_.emplace_back([this] { serve(); });
}

void BlockingPool::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        --idle_;
        if (ending_) return;
        auto work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
        work = nullptr;  // what the work holds goes before the next wait
        lock.lock();
    }
}

void BlockingPool::shutdown() {
    std::deque<std::function<void()>> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        dropped.swap(queue_);
        threads.swap(threads_);
    }
    wake_.notify_all();
    // Dropped jobs are destroyed outside the lock, before the threads are joined.
    dropped.clear();
    for (auto& thread : threads) thread.join();
}

}  // namespace vistrel::shell
