// The one way to run work on the main thread, on the GTK event loop: values come back, and
// once the loop stops every waiter learns it at once instead of waiting for ever.
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "shell/gtk/event_loop.hpp"
#include "shell/run_on_main_thread.hpp"

namespace vistrel::shell::gtk {
namespace {

void ignore_run_events(RunEvent&) {}

TEST(RunOnMainThread, RunsInlineOnTheLoopsOwnThread) {
    GtkEventLoop loop;
    auto here = run_on_main_thread(loop, [] { return std::this_thread::get_id(); });
    ASSERT_TRUE(here.ok());
    EXPECT_EQ(*here, std::this_thread::get_id());
}

TEST(RunOnMainThread, CallsFromSeveralThreadsRunOnTheLoopThreadAndTheirValuesComeBack) {
    GtkEventLoop loop;
    const auto main = std::this_thread::get_id();
    std::future<int> sum;
    const int code = loop.run(
        [&] {
            sum = std::async(std::launch::async, [&] {
                std::vector<std::future<Result<int>>> calls;
                for (int i = 0; i < 8; ++i)
                    calls.push_back(std::async(std::launch::async, [&, i] {
                        return run_on_main_thread(loop, [&, i] {
                            EXPECT_EQ(std::this_thread::get_id(), main);
                            return i * i;
                        });
                    }));
                int total = 0;
                for (auto& call : calls) total += call.get().value();
                loop.request_exit(3);
                return total;
            });
        },
        ignore_run_events);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(sum.get(), 0 + 1 + 4 + 9 + 16 + 25 + 36 + 49);
}

// A call queued behind the exit request, one made after the loop ended, and plain posted work
// still queued when it ends: none runs, and each waiter hears of it at once.
TEST(RunOnMainThread, OnceTheLoopHasStoppedEveryWaiterGetsAnErrorAndNothingRuns) {
    GtkEventLoop loop;
    std::atomic<int> ran{0};
    std::future<Result<int>> queued_call;
    auto queued_work = std::make_shared<std::promise<void>>();
    auto queued_work_done = queued_work->get_future();
    loop.run(
        [&] {
            loop.request_exit(0);
            loop.post([&ran, keep = std::move(queued_work)] { ++ran; keep->set_value(); });
            // Posted behind the exit request, or refused if the loop has already ended.
            queued_call = std::async(std::launch::async, [&] { return run_on_main_thread(loop, [&] { return ++ran; }); });
        },
        ignore_run_events);
    EXPECT_THROW(queued_work_done.get(), std::future_error);
    auto late = std::async(std::launch::async, [&] { return run_on_main_thread(loop, [&] { return ++ran; }); }).get();

    const auto queued = queued_call.get();
    ASSERT_FALSE(queued.ok());
    EXPECT_EQ(queued.error(), kLoopStopped);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error(), kLoopStopped);
    EXPECT_EQ(ran, 0);
}

// What a modal dialog does: it holds the main thread in a nested loop. Work posted meanwhile
// still runs, and the end of the loop ends the nested loop through its stop hook.
TEST(RunOnMainThread, WorkRunsInsideANestedLoopAndTheLoopsEndEndsTheNestedLoop) {
    GtkEventLoop loop;
    bool nested_ended_by_stop = false;
    std::future<Result<int>> from_worker;
    const int code = loop.run(
        [&] {
            loop.post([&] {
                GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
                const auto hook = loop.add_stop_hook([&] {
                    nested_ended_by_stop = true;
                    g_main_loop_quit(nested);
                });
                // Should the hook not work, the test fails instead of hanging.
                const guint watchdog = g_timeout_add_seconds(30, [](gpointer data) {
                    g_main_loop_quit(static_cast<GMainLoop*>(data));
                    return G_SOURCE_REMOVE;
                }, nested);
                from_worker = std::async(std::launch::async, [&] {
                    auto value = run_on_main_thread(loop, [] { return 7; });
                    loop.request_exit(0);
                    return value;
                });
                g_main_loop_run(nested);
                loop.remove_stop_hook(hook);
                if (nested_ended_by_stop) g_source_remove(watchdog);
                g_main_loop_unref(nested);
            });
        },
        ignore_run_events);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(nested_ended_by_stop);
    EXPECT_EQ(from_worker.get().value(), 7);
}

}  // namespace
}  // namespace vistrel::shell::gtk
