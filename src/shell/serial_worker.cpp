/*
 * Runs posted jobs one at a time on a single detached thread. The worker and that thread share one
 * Shared block through a shared_ptr. post appends to its queue under the mutex and wakes the
 * thread, which pops jobs from the front and runs them outside the lock. The destructor sets
 * ending and empties the queue, so the thread returns at its next wake-up.
 */
#include "shell/serial_worker.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vistrel::shell {

struct SerialWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool ending = false;

    // The thread owns its share of the state, so it may outlive the worker.
    static void run(std::shared_ptr<Shared> self) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(self->mutex);
                // The predicate guards against spurious wake-ups, and ending is tested first so no
                // queued job starts once the destructor has run.
                self->wake.wait(lock, [&] { return self->ending || !self->jobs.empty(); });
                if (self->ending) return;
                job = std::move(self->jobs.front());
                self->jobs.pop_front();
            }
            // The job runs with the lock released, so post never waits for it.
            job();
        }
    }
};

SerialWorker::SerialWorker() : shared_(std::make_shared<Shared>()) { std::thread(Shared::run, shared_).detach(); }

SerialWorker::~SerialWorker() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ending = true;
        // The dropped jobs are moved out and destroyed at the end of the destructor, after the
        // lock is released, so their captures are not destroyed while the mutex is held.
        dropped.swap(shared_->jobs);
    }
    shared_->wake.notify_one();
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(std::move(job));
    }
    shared_->wake.notify_one();
}

}  // namespace vistrel::shell
