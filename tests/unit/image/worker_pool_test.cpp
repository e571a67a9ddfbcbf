/*
 * Checks that WorkerPool::run(count, part) calls part once for every index from 0 to count−1. This
 * holds even while several threads call run on one pool at the same time. Parts are spread over
 * the pool's helpers and the caller, so concurrency() is the helper count plus one. An exception
 * from one part reaches the caller only after the other parts have run. A pool with no helpers
 * runs every part on the calling thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "image/worker_pool.hpp"

using vistrel::image::WorkerPool;

TEST(WorkerPool, RunsEveryPartOnceWhileSeveralCallersShareThePool) {
    WorkerPool pool(3);
    constexpr std::size_t kParts = 200;
    // Each caller gets its own counters; they are atomic because one call's parts run on several
    // threads.
    std::vector<std::vector<std::atomic<int>>> runs(4);
    for (auto& counts : runs) counts = std::vector<std::atomic<int>>(kParts);

    std::vector<std::thread> callers;
    for (std::size_t caller = 0; caller < runs.size(); ++caller) {
        callers.emplace_back([&, caller] {
            // Five rounds a caller, so every counter must end at exactly 5, with no part skipped
            // or repeated.
            for (int round = 0; round < 5; ++round) pool.run(kParts, [&](std::size_t i) { ++runs[caller][i]; });
        });
    }
    for (auto& thread : callers) thread.join();

    for (const auto& counts : runs) {
        for (const auto& count : counts) EXPECT_EQ(count.load(), 5);
    }
}

TEST(WorkerPool, SpreadsPartsOverItsThreads) {
    WorkerPool pool(3);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::atomic<int> started{0};
    pool.run(4, [&](std::size_t) {
        // Each part waits until all four run at once, which needs four threads.
        ++started;
        while (started.load() < 4) std::this_thread::yield();
        std::lock_guard lock(mutex);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(seen.size(), 4u);
    // Three helpers plus the calling thread give four.
    EXPECT_EQ(pool.concurrency(), 4u);
}

TEST(WorkerPool, RethrowsAFailedPartAfterTheOthersFinish) {
    WorkerPool pool(2);
    std::atomic<int> finished{0};
    EXPECT_THROW(pool.run(10,
                          [&](std::size_t i) {
                              if (i == 3) throw std::runtime_error("part 3");
                              ++finished;
                          }),
                 std::runtime_error);
    // All nine parts other than part 3 still ran before run rethrew.
    EXPECT_EQ(finished.load(), 9);
}

TEST(WorkerPool, WithoutHelpersTheCallerRunsEverything) {
    WorkerPool pool(0);
    std::set<std::thread::id> seen;
    pool.run(5, [&](std::size_t) { seen.insert(std::this_thread::get_id()); });
    EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
}
