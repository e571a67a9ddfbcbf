#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "shell/command.hpp"
#include "shell/plugins.hpp"
#include "shell/thread.hpp"
#include "support/test_platform.hpp"

using namespace vistrel;
using namespace vistrel::shell;
using vistrel::testing::TestApp;

namespace {

struct Counter {
    std::atomic<int> value{0};
};

Task<void> sleep_then_mark(std::chrono::milliseconds wait, std::shared_ptr<std::promise<std::thread::id>> done) {
    co_await async_sleep(wait);
    done->set_value(std::this_thread::get_id());
}

Task<void> blocking_then_mark(AppHandle app, std::shared_ptr<std::promise<int>> done) {
    const int value = co_await run_blocking_task(app, [] { return 42; });
    done->set_value(value);
}

Task<void> blocking_then_count(Runtime& runtime, std::shared_future<void> gate, std::shared_ptr<std::atomic<int>> done) {
    auto waiting = run_blocking_on(runtime, [gate] { gate.wait(); });  // outside the co_await: see upload_image
    co_await std::move(waiting);
    ++*done;
}

// A launch that finds the program already running.
class RunningElsewhere final : public SingleInstance {
public:
    Result<bool> acquire(const std::string&, Callback) override { return false; }
};

}  // namespace

TEST(App, ASecondLaunchStopsTheBuildAndSaysSo) {
    vistrel::testing::TestFacilities fx;
    auto offered = vistrel::testing::test_platform_factory(fx);
    AppBuilder builder([offered]() -> Result<Platform> {
        auto platform = offered();
        if (platform) platform->single_instance = std::make_unique<RunningElsewhere>();
        return platform;
    });
    bool later_plugin_set_up = false;
    builder.add_plugin(init_single_instance_plugin([](const AppHandle&, std::vector<std::string>, std::string) {}))
        .add_plugin(Plugin{"later", [&](PluginSetup&) -> Result<void> {
                               later_plugin_set_up = true;
                               return {};
                           }});
    auto built = build_app(std::move(builder), AppContext{"Vistrel", "1.2.0", "com.vistrel.desktop", {}, {}, {}});
    ASSERT_TRUE(built) << built.error();
    EXPECT_TRUE(std::holds_alternative<HandedOver>(*built));
    EXPECT_FALSE(later_plugin_set_up);
}

TEST(App, AFailedSetupEndsTheRunWithCode1BeforeTheHandlerHearsAnything) {
    vistrel::testing::TestFacilities fx;
    AppBuilder builder(vistrel::testing::test_platform_factory(fx));
    builder.set_setup_hook([](AppHandle) -> Result<void> { return fail("bandeja do sistema indisponível"); });
    auto built = build_app(std::move(builder), AppContext{"Vistrel", "1.2.0", "com.vistrel.desktop", {}, {}, {}});
    ASSERT_TRUE(built) << built.error();
    int heard = 0;
    ::testing::internal::CaptureStderr();
    const int code = run_app(std::get<AppHandle>(*built), [&](const AppHandle&, RunEvent& event) {
        ++heard;
        event.prevent_exit();  // a handler that would hold every end back
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to setup app: error encountered during setup hook: bandeja do sistema indisponível\n");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(heard, 0);
}

TEST(App, ManagedStateIsFoundByType) {
    auto counter = std::make_shared<Counter>();
    TestApp t([&](AppBuilder& b) { b.manage_state(counter); });
    t.app().get_managed_state<Counter>().value = 7;
    EXPECT_EQ(counter->value, 7);
}

TEST(App, TasksSleepWithoutHoldingTheCallerAndRunBlockingWork) {
    TestApp t;
    auto slept = std::make_shared<std::promise<std::thread::id>>();
    auto f = slept->get_future();
    spawn_async_task(t.app(), sleep_then_mark(std::chrono::milliseconds(20), slept));
    ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_NE(f.get(), std::this_thread::get_id());

    auto blocked = std::make_shared<std::promise<int>>();
    auto g = blocked->get_future();
    spawn_async_task(t.app(), blocking_then_mark(t.app(), blocked));
    ASSERT_EQ(g.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(g.get(), 42);
}

// Blocking work stuck in large numbers (stalled network requests) holds no worker thread and
// does not hold up other blocking work (a save dialog).
TEST(Runtime, BlockingWorkHoldsNoWorkerAndNeverWaitsBehindOtherBlockingWork) {
    Runtime runtime(2);
    std::promise<void> open;
    const auto gate = open.get_future().share();
    auto stuck_done = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 10; ++i) runtime.spawn(blocking_then_count(runtime, gate, stuck_done));

    auto slept = std::make_shared<std::promise<std::thread::id>>();
    auto sleeper = slept->get_future();
    runtime.spawn(sleep_then_mark(std::chrono::milliseconds(1), slept));
    EXPECT_EQ(sleeper.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    auto other = std::make_shared<std::promise<int>>();
    auto other_value = other->get_future();
    runtime.spawn([](Runtime& rt, std::shared_ptr<std::promise<int>> out) -> Task<void> {
        out->set_value(co_await run_blocking_on(rt, [] { return 42; }));
    }(runtime, other));
    ASSERT_EQ(other_value.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(other_value.get(), 42);
    EXPECT_EQ(*stuck_done, 0);

    open.set_value();
    EXPECT_TRUE(TestApp::eventually([&] { return *stuck_done == 10; }));
}

TEST(App, WorkerPostsWindowOperationToMainThreadAndGetsItsResult) {
    TestApp t;
    auto result = std::async(std::launch::async, [&] {
        return run_on_main_thread(t.app(), [&] {
            EXPECT_TRUE(t.app().loop().on_main_thread());
            return t.app().windows().build_webview_window(new_window_builder("config", "windows/config.html").options());
        });
    }).get();
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(t.fx().windows->window_exists("config"));
}

TEST(App, UnknownCommandIsRejectedWithItsExactName) {
    std::atomic<int> seen{0};
    TestApp t([&](AppBuilder& b) {
        b.set_command_dispatcher([&](CommandCall& call) {
            ++seen;
            if (call.name != "get_version") return false;
            call.responder.respond(Json("1.2.0"));
            return true;
        });
    });
    ASSERT_TRUE(t.fx().windows->build_webview_window(new_window_builder("config", "windows/config.html").options()));
    for (const std::string name : {"Get_version", "get_version ", "nope"}) {
        auto answer = t.fx().windows->invoke("config", name);
        ASSERT_TRUE(answer);
        ASSERT_TRUE(std::holds_alternative<InvokeError>(*answer));
        EXPECT_EQ(std::get<InvokeError>(*answer).value, Json("Command " + name + " not found"));
    }
    auto ok = t.fx().windows->invoke("config", "get_version");
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::get<Json>(*ok), Json("1.2.0"));
    EXPECT_EQ(seen, 4);
}

TEST(Responder, AnswersOnlyOnce) {
    int delivered = 0;
    Responder responder([&](InvokeAnswer) { ++delivered; });
    responder.respond(Json(nullptr));
    responder.respond(Json(1));
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(responder.answered());
}

TEST(StackThread, RunsWorkWithTheRequestedStack) {
    std::atomic<bool> ran{false};
    auto thread = spawn_thread_with_stack(8 * 1024 * 1024, [&] {
        volatile char big[6 * 1024 * 1024];  // would overflow a smaller default stack
        big[0] = 1;
        big[sizeof(big) - 1] = 1;
        ran = big[0] == 1;
    });
    ASSERT_TRUE(thread.ok()) << thread.error();
    join_thread(std::move(thread.value()));
    EXPECT_TRUE(ran);
}
