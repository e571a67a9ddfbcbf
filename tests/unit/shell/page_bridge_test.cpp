// The page bridge as the test backend runs it: the same routing, checks and event holding as
// the product, with pages scripted by the test.
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "shell/command.hpp"
#include "shell/protocols.hpp"
#include "support/test_platform.hpp"

namespace {

using namespace vistrel;
using namespace vistrel::shell;
using vistrel::testing::TestApp;
using vistrel::testing::TestWindowSystem;
using Events = std::vector<std::pair<std::string, Json>>;

// Fixture that runs a TestApp whose command dispatcher is this object's dispatch, so pages opened
// through windows() can invoke "echo" and "later". Its helpers open windows, make pages listen,
// read what a window has received and build expected event lists.
class PageBridgeTest : public ::testing::Test {
protected:
    // The dispatcher calls back into the fixture. t is declared after mutex and kept, so both
    // exist before dispatch can run. Subclasses pass an AppContext to change what the app admits.
    explicit PageBridgeTest(AppContext context = {})
        : t([this](AppBuilder& b) { b.set_command_dispatcher([this](CommandCall& call) { return dispatch(call); }); },
            std::move(context)) {}

    TestWindowSystem& windows() { return *t.fx().windows; }

    void open(const std::string& label) {
        // Every window opens the same program page; the label alone tells windows apart.
        ASSERT_TRUE(windows().build_webview_window(new_window_builder(label, "windows/config.html").options()));
    }
    void listen(const std::string& label, const std::string& event) {
        const auto answer = windows().listen(label, event);
        // A successful listen answers with a Json value, not an InvokeError.
        ASSERT_TRUE(answer && std::holds_alternative<Json>(*answer)) << label << " could not listen for " << event;
    }
    Events events_of(const std::string& label) {
        auto window = windows().window(label);
        // A window that doesn't exist reads as having received nothing.
        return window ? window->events : Events{};
    }
    static Events sent(const std::string& event, std::initializer_list<Json> payloads) {
        Events out;
        for (const auto& payload : payloads) out.emplace_back(event, payload);
        return out;
    }

    // "echo" answers its arguments at once; "later" keeps its responder for the test.
    bool dispatch(CommandCall& call) {
        if (call.name == "echo") {
            call.responder.respond(std::get<Json>(call.payload));
            return true;
        }
        // Any other name is left unhandled by returning false.
        if (call.name != "later") return false;
        // kept is filled on the app's side and read by the test thread, so every access takes the
        // mutex.
        std::lock_guard lock(mutex);
        kept.push_back(call.responder);
        return true;
    }

    // The page of "config" calls "later"; returns once the command holds its responder.
    std::future<std::optional<InvokeAnswer>> call_later() {
        // The count is taken before the call so the wait below ends only on this call's responder,
        // not on one left from earlier.
        std::size_t before;
        {
            std::lock_guard lock(mutex);
            before = kept.size();
        }
        // invoke blocks until the command answers, so it runs on its own thread and the future
        // carries the answer back.
        auto answer = std::async(std::launch::async, [this] { return windows().invoke("config", "later"); });
        // When this returns, the new responder is at index before of kept, which the tests reach
        // through kept.at.
        EXPECT_TRUE(TestApp::eventually([&] {
            std::lock_guard lock(mutex);
            return kept.size() > before;
        }));
        return answer;
    }

    std::mutex mutex;
    std::vector<Responder> kept;
    TestApp t;
};

// Events for a page are held until that page listens, and then arrive in send order. A message
// sent to all pages counts only for windows that exist at the time of sending.
TEST_F(PageBridgeTest, EventsToAllPagesWaitForEachPageToListenThenArriveInOrder) {
    open("badge");
    open("config");
    listen("config", "show-success");

    ASSERT_TRUE(windows().emit_event_to_all("show-success", "a"));
    ASSERT_TRUE(windows().emit_event_to_all("show-success", "b"));
    ASSERT_TRUE(windows().emit_event_to_window("badge", "show-success", "c"));
    EXPECT_EQ(events_of("config"), sent("show-success", {"a", "b"}));
    // Badge had not listened, so "a", "b" and "c" wait for it.
    EXPECT_EQ(events_of("badge"), Events{}) << "the badge page had not listened yet";

    open("later");  // a window made after the sends
    listen("badge", "show-success");
    listen("later", "show-success");
    EXPECT_EQ(events_of("badge"), sent("show-success", {"a", "b", "c"}));
    // This window was opened after the sends, so nothing was held for it.
    EXPECT_EQ(events_of("later"), Events{});
    EXPECT_EQ(events_of("config"), sent("show-success", {"a", "b"})) << "nothing is delivered twice";
}

// Loading a new page drops the old page's listener. Events sent afterwards are held until the new
// page listens, and event 1, already delivered, is not sent again.
TEST_F(PageBridgeTest, AReplacedPageListensAgainAndGetsWhatWasSentMeanwhile) {
    open("overlay-0");
    listen("overlay-0", "screenshot-meta");
    ASSERT_TRUE(windows().emit_event_to_window("overlay-0", "screenshot-meta", 1));

    ASSERT_TRUE(windows().load("overlay-0", page_url("windows/config.html")));
    ASSERT_TRUE(windows().emit_event_to_all("screenshot-meta", 2));
    ASSERT_TRUE(windows().emit_event_to_window("overlay-0", "screenshot-meta", 3));
    EXPECT_EQ(events_of("overlay-0"), sent("screenshot-meta", {1})) << "the old page's listener went with it";

    listen("overlay-0", "screenshot-meta");
    EXPECT_EQ(events_of("overlay-0"), sent("screenshot-meta", {1, 2, 3}));
}

// Closing a window drops its held events, sending to a closed label fails, and a window reopened
// under the same label starts with nothing held.
TEST_F(PageBridgeTest, AClosedWindowTakesItsHeldEventsWithIt) {
    open("badge");
    ASSERT_TRUE(windows().emit_event_to_window("badge", "upload-done", true));
    ASSERT_TRUE(windows().close_window("badge"));
    const auto missing = windows().emit_event_to_window("badge", "upload-done", false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "janela badge não encontrada");

    open("badge");
    listen("badge", "upload-done");
    EXPECT_EQ(events_of("badge"), Events{});
}

// Only program pages in the program's windows may invoke or listen. An outside page inside a
// program window and an unknown label get the same refusal for both.
TEST_F(PageBridgeTest, OnlyThePagesOfTheProgramsWindowsMayCall) {
    open("config");
    const auto own = windows().invoke("config", "echo", {{"n", 1}});
    ASSERT_TRUE(own && std::holds_alternative<Json>(*own));
    EXPECT_EQ(std::get<Json>(*own), Json({{"n", 1}}));

    open("visitor");
    // The path matches the program page but the origin differs, so the check looks at more than
    // the path.
    ASSERT_TRUE(windows().load("visitor", "https://example.com/windows/config.html"));
    for (const char* label : {"visitor", "nowhere"}) {
        for (const auto& answer : {windows().invoke(label, "echo"), windows().listen(label, "ping")}) {
            ASSERT_TRUE(answer && std::holds_alternative<InvokeError>(*answer)) << label;
            EXPECT_EQ(std::get<InvokeError>(*answer).value, Json("chamada recusada: a página não é do programa"));
        }
    }
}

// An answer for a page that has since been replaced is dropped: the old call ends with nullopt,
// while the new page's call gets its own answer.
TEST_F(PageBridgeTest, AnAnswerForAPageThatIsGoneIsDropped) {
    open("config");
    auto first = call_later();
    ASSERT_TRUE(windows().load("config", page_url("windows/config.html")));
    // This responds after the reload, to the call the old page made.
    kept.at(0).respond(Json("for the old page"));

    auto second = call_later();
    kept.at(1).respond(Json("for the new page"));
    const auto answered = second.get();
    ASSERT_TRUE(answered && std::holds_alternative<Json>(*answered));
    EXPECT_EQ(std::get<Json>(*answered), Json("for the new page"));
    EXPECT_EQ(first.get(), std::nullopt) << "the replaced page got an answer";
}

TEST_F(PageBridgeTest, ACommandThatEndsWithoutAnswerTellsThePage) {
    open("config");
    auto call = call_later();
    {
        std::lock_guard lock(mutex);
        // This drops the test's copies of the responder without answering, and the page then gets
        // an error instead of waiting.
        kept.clear();
    }
    const auto answer = call.get();
    ASSERT_TRUE(answer && std::holds_alternative<InvokeError>(*answer));
    // The page receives this error text as the answer to its call.
    EXPECT_EQ(std::get<InvokeError>(*answer).value, Json("o comando terminou sem resposta"));
}

// Only the window "config" may change itself; "listener" may only listen.
AppContext granted_context() {
    AppContext context;
    // admits decides for each operation and window label whether a shell operation is allowed.
    context.admits = [](const std::string& operation, const std::string& label) {
        return label == "config" || (label == "listener" && operation == "event.listen");
    };
    return context;
}

// The same bridge, run under the grant from granted_context.
class ShellOperationTest : public PageBridgeTest {
protected:
    ShellOperationTest() : PageBridgeTest(granted_context()) {}
};

TEST_F(ShellOperationTest, PassTheGrantThenChangeTheCallingWindow) {
    open("config");
    open("listener");
    struct Case {
        std::string label, operation;
        Json args;
        Json answer;  // null: done
    };
    // Arguments are checked for type, and event must not be empty. An unknown operation is refused
    // even for the granted window, and listener may listen but not hide.
    const std::vector<Case> cases = {
        {"config", "window.hide", Json::object(), nullptr},
        {"config", "window.setIgnoreCursorEvents", {{"ignore", true}}, nullptr},
        {"config", "window.setIgnoreCursorEvents", {{"ignore", "yes"}}, "argumento ignore inválido"},
        {"config", "event.listen", {{"event", ""}, {"id", 1}}, "argumento event inválido"},
        {"config", "event.listen", {{"event", "ping"}, {"id", "1"}}, "argumento id inválido"},
        {"config", "clipboard.readImage", Json::object(), "operação desconhecida: clipboard.readImage"},
        {"listener", "event.listen", {{"event", "ping"}, {"id", 1}}, nullptr},
        {"listener", "window.hide", Json::object(), "operação window.hide não permitida para a janela listener"},
    };
    // A null expected answer means the operation succeeded with a null Json; otherwise an
    // InvokeError carrying that text is expected.
    for (const auto& c : cases) {
        const auto answer = windows().call_shell(c.label, c.operation, c.args);
        ASSERT_TRUE(answer) << c.operation;
        if (c.answer.is_null()) {
            ASSERT_TRUE(std::holds_alternative<Json>(*answer)) << c.label << " " << c.operation;
            EXPECT_TRUE(std::get<Json>(*answer).is_null());
        } else {
            ASSERT_TRUE(std::holds_alternative<InvokeError>(*answer)) << c.label << " " << c.operation;
            EXPECT_EQ(std::get<InvokeError>(*answer).value, c.answer);
        }
    }
    // Hide and click-through took effect on config, while listener's refused hide left it visible.
    EXPECT_FALSE(windows().window("config")->visible);
    EXPECT_TRUE(windows().window("config")->click_through);
    EXPECT_TRUE(windows().window("listener")->visible);

    // window.close answers at once but the window goes away later, hence the wait.
    const auto closed = windows().call_shell("config", "window.close");
    ASSERT_TRUE(closed && std::holds_alternative<Json>(*closed));
    EXPECT_TRUE(TestApp::eventually([this] { return !windows().window_exists("config"); }));
}

}  // namespace
