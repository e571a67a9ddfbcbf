// Notifications go through a serial worker: asking never waits, even while a job is stuck,
// and jobs run in the order posted.
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "shell/serial_worker.hpp"

namespace vistrel::shell {
namespace {

TEST(SerialWorker, PostingNeverWaitsForAStuckJobAndLaterJobsRunInOrderOnceItReturns) {
    std::promise<void> release;
    auto released = release.get_future().share();
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> all_ran;
    {
        SerialWorker worker;
        worker.post([released] { released.wait(); });
        // Each post returns while the first job is still stuck: were it to wait, this test would hang.
        for (int i = 1; i <= 5; ++i)
            worker.post([&, i] {
                std::lock_guard lock(mutex);
                order.push_back(i);
                if (i == 5) all_ran.set_value();
            });
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(order.empty());
        }
        release.set_value();
        ASSERT_EQ(all_ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(SerialWorker, ItsEndDoesNotWaitForAJobThatNeverReturns) {
    auto never = std::make_shared<std::promise<void>>();
    auto started = std::make_shared<std::promise<void>>();
    auto started_future = started->get_future();
    {
        SerialWorker worker;
        worker.post([never, started] {
            started->set_value();
            never->get_future().wait();
        });
        started_future.wait();
    }  // returns although the job is still stuck
    never->set_value();
}

}  // namespace
}  // namespace vistrel::shell
