/*
 * Runs the numbered parts of a job on helper threads and the calling thread together. run queues a
 * shared Job. The caller and the helpers then claim indexes under mutex_, run them, and count them
 * finished, while the caller waits until every part is done. Every Job field and the queue are
 * guarded by mutex_.
 */
#include "image/worker_pool.hpp"

#include <algorithm>

namespace vistrel::image {

// part points at run's argument and stays valid because run waits for every part. next is the
// first unclaimed index and finished counts completed parts.
struct WorkerPool::Job {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* part = nullptr;
    std::size_t next = 0;
    std::size_t finished = 0;
    std::exception_ptr error;
    std::condition_variable done;
};

WorkerPool::WorkerPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_available_.notify_all();
    for (auto& thread : threads_) thread.join();
}

WorkerPool& WorkerPool::shared() {
    // For example, 8 hardware threads give 7 helpers; a reported 0 counts as 1, giving no helpers.
    static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return pool;
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& part) {
    if (count == 0) return;
    auto job = std::make_shared<Job>();
    job->count = count;
    job->part = &part;
    // With a single part or no helpers, the job is never queued and the caller runs every part
    // itself.
    if (count > 1 && !threads_.empty()) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(job);
        }
        work_available_.notify_all();
    }
    std::size_t index = 0;
    while (claim(*job, index)) run_part(*job, index);

    std::unique_lock lock(mutex_);
    job->done.wait(lock, [&] { return job->finished == job->count; });
    if (job->error) std::rethrow_exception(job->error);
}

void WorkerPool::work() {
    for (;;) {
        std::shared_ptr<Job> job;
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            work_available_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Returns only once stopping is set and the queue is empty, so the destructor lets
            // queued jobs drain first.
            if (queue_.empty()) return;
            job = queue_.front();
            index = job->next++;
            if (job->next == job->count) queue_.pop_front();
        }
        run_part(*job, index);
    }
}

bool WorkerPool::claim(Job& job, std::size_t& index) {
    std::lock_guard lock(mutex_);
    if (job.next == job.count) return false;
    index = job.next++;
    if (job.next == job.count) {
        // The last part is taken: nobody else needs to find this job any more.
        auto queued = std::find_if(queue_.begin(), queue_.end(),
                                   [&](const auto& entry) { return entry.get() == &job; });
        // If the exhausted job stayed queued, a helper would take an index equal to count.
        if (queued != queue_.end()) queue_.erase(queued);
    }
    return true;
}

void WorkerPool::run_part(Job& job, std::size_t index) {
    // Every exception is caught so the part still counts as finished and the caller's wait can
    // end.
    std::exception_ptr error;
    try {
        (*job.part)(index);
    } catch (...) {
        error = std::current_exception();
    }
    finish(job, error);
}

void WorkerPool::finish(Job& job, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (error && !job.error) job.error = error;
    if (++job.finished == job.count) job.done.notify_all();
}

}  // namespace vistrel::image
