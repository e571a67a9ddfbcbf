#include "shell/gtk/desktop/main_thread.hpp"

#include <future>

#include <gtest/gtest.h>

namespace vistrel::shell::desktop {
namespace {

// Iterates the default context on this thread until `done` is ready (without blocking in
// the loop: the future's completion does not wake it).
template <typename T>
T run_loop_until(std::future<T>& done) {
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        g_main_context_iteration(nullptr, FALSE);
    return done.get();
}

TEST(GtkMainThread, RunsInlineOnItsOwnThread) {
    const GtkMainThread main_thread;
    EXPECT_TRUE(main_thread.here());
    EXPECT_EQ(main_thread.run([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
}

// Also before any loop has run, when the default context has no owner yet: the work
// waits for the main thread instead of running on the caller's.
TEST(GtkMainThread, WorkFromAnotherThreadRunsOnTheMainThreadAndItsValueComesBack) {
    const GtkMainThread main_thread;
    auto worker = std::async(std::launch::async, [main_thread] {
        EXPECT_FALSE(main_thread.here());
        return main_thread.run([] { return std::this_thread::get_id(); });
    });
    EXPECT_EQ(run_loop_until(worker), std::this_thread::get_id());
}

TEST(GtkMainThread, CallsFromSeveralThreadsAllComeBack) {
    const GtkMainThread main_thread;
    auto workers = std::async(std::launch::async, [main_thread] {
        std::vector<std::future<int>> calls;
        for (int i = 0; i < 8; ++i)
            calls.push_back(
                std::async(std::launch::async, [main_thread, i] { return main_thread.run([i] { return i * i; }); }));
        int sum = 0;
        for (auto& call : calls) sum += call.get();
        return sum;
    });
    EXPECT_EQ(run_loop_until(workers), 0 + 1 + 4 + 9 + 16 + 25 + 36 + 49);
}

}  // namespace
}  // namespace vistrel::shell::desktop
