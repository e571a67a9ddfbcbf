/*
 * Tests CommandRegistry::dispatch_ipc_command against kCommandTable. In most tests every row is
 * registered with an echo body that answers with the command name, argument and window label it
 * received. Each call is dispatched through a shell::CommandCall whose Responder fulfils a
 * promise. The Call helper then shows whether the registry took the call, whether it was already
 * answered, or whether it was dropped unanswered. The tests cover name matching, immediate bodies
 * (answered on the calling thread) versus task bodies (answered later from another thread),
 * argument and window checks that reject a call before its body runs, answer shapes, and the rules
 * register_command enforces.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "main/dispatch_ipc_command.hpp"
#include "support/test_platform.hpp"

namespace vistrel {
namespace {

using app::CommandBody;
using app::CommandInputs;
using app::CommandOutput;
using app::CommandRegistry;
using app::CommandResult;
using shell::Bytes;
using shell::InvokeAnswer;
using shell::InvokeError;
using shell::Json;
using testing::TestApp;

// What the recording bodies saw.
struct Seen {
    // Bodies run both on the test thread and on runtime threads, so every write to commands and
    // threads goes through this mutex.
    std::mutex mutex;
    std::vector<std::string> commands;
    std::vector<std::thread::id> threads;

    // Records the command together with the id of the thread that ran the body, so tests can tell
    // immediate bodies from task bodies.
    void note(const std::string& command) {
        std::lock_guard lock(mutex);
        commands.push_back(command);
        threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy taken under the lock, so callers can compare it while tasks may still be
    // adding to it.
    std::vector<std::string> ran() {
        std::lock_guard lock(mutex);
        return commands;
    }
};

// The answer mirrors its inputs, so a test can see which body ran, what argument reading produced,
// and which window label reached the body.
Json echo(const std::string& command, const CommandInputs& in) {
    return {{"command", command}, {"argument", in.argument}, {"window", in.window_label}};
}

// The note is taken inside the coroutine, so the recorded thread is the one that runs the task
// body, not the one that dispatched it.
shell::Task<CommandResult> echo_task(std::string command, CommandInputs in, Seen* seen) {
    seen->note(command);
    co_return CommandOutput(echo(command, in));
}

// A record reader that accepts any JSON object. Its failure text shows up after the "invalid args"
// prefix when save_config gets a non-object.
Result<Json> read_config_record(const Json& value) {
    if (!value.is_object()) return fail("expected the Config record");
    return value;
}

// Every command of the table answers with what it was given.
void register_echo_bodies(CommandRegistry& registry, Seen& seen) {
    // Each row gets a body of the kind its run field demands, and a record reader only when its
    // argument is a Record, because register_command refuses any other pairing.
    for (const auto& row : app::kCommandTable) {
        const std::string name(row.name);
        CommandBody body;
        if (row.run == app::CommandRun::Immediate)
            body.run = app::ImmediateBody([name, &seen](const CommandInputs& in) -> CommandResult {
                seen.note(name);
                return CommandOutput(echo(name, in));
            });
        else
            body.run = app::TaskBody([name, &seen](CommandInputs in) { return echo_task(name, std::move(in), &seen); });
        if (row.argument == app::ArgumentKind::Record) body.read_record = read_config_record;
        // ASSERT_TRUE inside a void helper only ends this helper on failure. SetUp then returns,
        // and gtest still marks the test failed.
        ASSERT_TRUE(registry.register_command(row.name, std::move(body)));
    }
}

struct Call {
    // This is dispatch_ipc_command's return value: true when the registry took the call, false
    // when it handed the call back.
    bool handled = false;
    // Fulfilled by the Responder passed with the call. It breaks without a value if the Responder
    // and its promise are destroyed unused.
    std::future<InvokeAnswer> answer;

    // The answer within 5 s, or nothing.
    std::optional<InvokeAnswer> get() {
        // The 5-second bound turns a body that never answers into a failed expectation instead of
        // a hung test.
        if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
        return answer.get();
    }
    // A zero wait only checks readiness. Immediate commands must already be ready here, while a
    // blocked task must not be.
    bool answered_already() { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // The call was dropped without any answer.
    bool never_answered() {
        // std::future::get throws std::future_error with broken_promise when the promise is
        // destroyed unset, which happens when the registry drops the responder. After this, the
        // future is consumed either way.
        try {
            answer.get();
            return false;
        } catch (const std::future_error&) {
            return true;
        }
    }
};

Call dispatch(const CommandRegistry& registry, const TestApp& t, std::string name,
              std::variant<Json, Bytes> payload = Json::object(),
              std::optional<std::string> window = std::string("overlay-0")) {
    // The promise is shared because the Responder may be called after dispatch returns, from a
    // runtime thread, and the Call keeps only the future.
    auto promise = std::make_shared<std::promise<InvokeAnswer>>();
    Call call{false, promise->get_future()};
    // The defaults give an empty JSON object as payload and overlay-0 as the calling window.
    // Passing std::nullopt as the window simulates a call from outside any web-view window.
    shell::CommandCall command{std::move(name), std::move(window), std::move(payload),
                               shell::Responder([promise](InvokeAnswer a) { promise->set_value(std::move(a)); }),
                               t.app()};
    call.handled = registry.dispatch_ipc_command(command);
    return call;
}

// Returns a placeholder when there is no error, so a mismatch prints readable text. The error
// value is read as a JSON string.
std::string error_text(const std::optional<InvokeAnswer>& answer) {
    if (!answer || !std::holds_alternative<InvokeError>(*answer)) return "<no error>";
    return std::get<InvokeError>(*answer).value.get<std::string>();
}

// Gives back a placeholder JSON string for a missing answer or a bytes/error answer, so indexing
// such as ["command"] fails the comparison instead of throwing.
Json json_of(const std::optional<InvokeAnswer>& answer) {
    if (!answer || !std::holds_alternative<Json>(*answer)) return "<no JSON answer>";
    return std::get<Json>(*answer);
}

// Members are destroyed in reverse order, so registry goes before seen, which its bodies
// reference.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { register_echo_bodies(registry, seen); }
    TestApp t;
    Seen seen;
    CommandRegistry registry;
};

// Text rows get a string under their key and Record rows get an object, so every row passes
// argument reading and reaches its own echo body.
TEST_F(Dispatcher, EachNameOfTheTableReachesItsOwnBody) {
    for (const auto& row : app::kCommandTable) {
        Json payload = Json::object();
        if (row.argument == app::ArgumentKind::Text) payload[std::string(row.key)] = "data:image/png;base64,AA==";
        if (row.argument == app::ArgumentKind::Record) payload[std::string(row.key)] = Json::object();
        auto call = dispatch(registry, t, std::string(row.name), payload);
        EXPECT_TRUE(call.handled) << row.name;
        EXPECT_EQ(json_of(call.get())["command"], row.name);
    }
}

// Changes of case, added spaces, prefixes and the empty string all miss. Such calls return false
// and get no answer from the registry, so the shell can answer for them.
TEST_F(Dispatcher, NamesMatchOnlyWholeAndByteForByte) {
    for (const auto* name : {"Upload_image", "upload_image ", " get_version", "upload", "GET_VERSION", ""}) {
        auto call = dispatch(registry, t, name);
        EXPECT_FALSE(call.handled) << name;
        EXPECT_TRUE(call.never_answered()) << name;  // handed back unanswered
    }
    EXPECT_TRUE(seen.ran().empty());
}

TEST(DispatcherInTheShell, UnknownNamesAreRejectedByTheShellWithTheirName) {
    auto registry = std::make_shared<CommandRegistry>();
    // When the registry returns false, the shell itself answers "Command <name> not found" with
    // the name verbatim. That is why the trailing space appears as a double space in the first
    // expectation.
    TestApp t([&](shell::AppBuilder& b) {
        b.set_command_dispatcher([registry](shell::CommandCall& call) { return registry->dispatch_ipc_command(call); });
    });
    ASSERT_TRUE(t.fx().windows->build_webview_window(shell::new_window_builder("config", "windows/config.html").options()));
    EXPECT_EQ(error_text(t.fx().windows->invoke("config", "get_config ")), "Command get_config  not found");
    // A command of the table whose body no module registered is unknown as well.
    EXPECT_EQ(error_text(t.fx().windows->invoke("config", "get_config")), "Command get_config not found");
}

// An immediate body answers before dispatch_ipc_command returns, and it runs on the thread that
// dispatched the call.
TEST_F(Dispatcher, ImmediateCommandsAnswerOnTheCallingThreadBeforeReturning) {
    for (const auto* name : {"overlay_ready", "show_overlay", "get_config", "get_version"}) {
        auto call = dispatch(registry, t, name);
        ASSERT_TRUE(call.handled);
        EXPECT_TRUE(call.answered_already()) << name;
        EXPECT_EQ(seen.threads.back(), std::this_thread::get_id()) << name;
    }
}

// The call returns first, and the task body later runs on a thread other than the caller's.
TEST_F(Dispatcher, TaskCommandsRunOnTheRuntime) {
    auto call = dispatch(registry, t, "open_site");
    ASSERT_TRUE(call.handled);
    EXPECT_EQ(json_of(call.get())["command"], "open_site");
    EXPECT_NE(seen.threads.back(), std::this_thread::get_id());
}

// Blocks the task until its gate opens, then answers with the gate index it was given, so the test
// can control the order in which bodies finish.
shell::Task<CommandResult> gated_save(CommandInputs in, std::shared_future<void> gate) {
    gate.wait();
    co_return CommandOutput(Json{{"gate", in.argument["gate"]}});
}

TEST(DispatcherTasks, AnswerInTheOrderTheyEndNotTheOrderOfTheCalls) {
    TestApp t;
    std::promise<void> open[2];
    std::shared_future<void> gates[2] = {open[0].get_future().share(), open[1].get_future().share()};
    CommandRegistry registry;
    ASSERT_TRUE(registry.register_command(
        "save_config", {app::TaskBody([gates](CommandInputs in) {
                            // The argument here is the record already read from "data", so
                            // {"gate": 1} picks the second gate.
                            return gated_save(in, gates[in.argument["gate"].get<int>()]);
                        }),
                        read_config_record}));
    auto first = dispatch(registry, t, "save_config", Json{{"data", {{"gate", 0}}}});
    auto second = dispatch(registry, t, "save_config", Json{{"data", {{"gate", 1}}}});
    // Both calls report handled while neither body can finish, which shows that dispatching a task
    // does not wait for its answer.
    ASSERT_TRUE(first.handled && second.handled);  // returned while both bodies wait
    // Opening only the second gate must answer the second call while the first stays unanswered.
    open[1].set_value();
    EXPECT_EQ(json_of(second.get()), (Json{{"gate", 1}}));
    EXPECT_FALSE(first.answered_already());
    open[0].set_value();
    EXPECT_EQ(json_of(first.get()), (Json{{"gate", 0}}));
}

// Every failure is answered as "invalid args `<key>` for command `<name>`: " followed by the
// reason. The reason can be a missing key (including a JSON array payload), a json type error, a
// bytes payload for a keyed command, or the record reader's own text. None of these runs the body.
TEST_F(Dispatcher, KeyedArgumentsThatCannotBeReadRejectTheCallWithoutRunningTheBody) {
    struct Case {
        std::string command;
        std::variant<Json, Bytes> payload;
        std::string error;
    } cases[] = {
        {"upload_image", Json::object(),
         "invalid args `dataUrl` for command `upload_image`: command upload_image missing required key dataUrl"},
        {"save_image", Json{{"data_url", "x"}},
         "invalid args `dataUrl` for command `save_image`: command save_image missing required key dataUrl"},
        {"copy_image", Json::array(),
         "invalid args `dataUrl` for command `copy_image`: command copy_image missing required key dataUrl"},
        {"upload_image", Json{{"dataUrl", 5}},
         "invalid args `dataUrl` for command `upload_image`: [json.exception.type_error.302] type must be string, "
         "but is number"},
        {"upload_image", Bytes{1, 2},
         "invalid args `dataUrl` for command `upload_image`: command upload_image expected a value for key dataUrl "
         "but the IPC call used a bytes payload"},
        {"save_config", Json::object(),
         "invalid args `data` for command `save_config`: command save_config missing required key data"},
        {"save_config", Json{{"data", "text"}},
         "invalid args `data` for command `save_config`: expected the Config record"},
    };
    for (auto& c : cases) {
        auto call = dispatch(registry, t, c.command, c.payload);
        EXPECT_TRUE(call.handled);
        EXPECT_EQ(error_text(call.get()), c.error);
    }
    EXPECT_TRUE(seen.ran().empty());
}

// Only the command's own key is read and other keys are ignored. For selection_complete, each rect
// value tried (a number, a string, an empty object) reaches the body as null.
TEST_F(Dispatcher, ExtraKeysAreIgnoredAndArgumentsReachTheBody) {
    auto upload = dispatch(registry, t, "upload_image", Json{{"dataUrl", "data:,x"}, {"rect", {1, 2}}});
    EXPECT_EQ(json_of(upload.get())["argument"], "data:,x");
    auto save = dispatch(registry, t, "save_config", Json{{"data", {{"agentMode", true}}}, {"extra", nullptr}});
    EXPECT_EQ(json_of(save.get())["argument"], (Json{{"agentMode", true}}));
    for (const auto& rect : {Json(5), Json("x"), Json::object()}) {
        auto complete = dispatch(registry, t, "selection_complete", Json{{"rect", rect}});
        EXPECT_EQ(json_of(complete.get())["argument"], nullptr);
    }
    auto bytes = dispatch(registry, t, "get_version", Bytes{9});  // reads no key, so any payload does
    EXPECT_EQ(json_of(bytes.get())["command"], "get_version");
}

// The window label is passed through where the command uses it. A call without a window is
// rejected for commands that need one, before their body runs, so only the first call is recorded.
TEST_F(Dispatcher, TheCallingWindowIsReadWhereTheCommandNeedsIt) {
    auto screenshot = dispatch(registry, t, "get_screenshot_data", Json::object(), "overlay-2");
    EXPECT_EQ(json_of(screenshot.get())["window"], "overlay-2");
    auto outside = dispatch(registry, t, "get_screenshot_data", Json::object(), std::nullopt);
    EXPECT_EQ(error_text(outside.get()), "command get_screenshot_data was not called from a web-view window");
    auto ready = dispatch(registry, t, "overlay_ready", Json::object(), std::nullopt);
    EXPECT_EQ(error_text(ready.get()), "command overlay_ready was not called from a web-view window");
    EXPECT_EQ(seen.ran(), std::vector<std::string>{"get_screenshot_data"});
}

// Answers with bytes instead of JSON, to check that a bytes result reaches the caller unchanged.
shell::Task<CommandResult> png_bytes(CommandInputs) { co_return CommandOutput(Bytes{0x89, 'P', 'N', 'G'}); }
shell::Task<CommandResult> failing_upload(CommandInputs) { co_return fail("Upload falhou"); }

// The bodies here are registered directly rather than through register_echo_bodies, so each shows
// one shape of answer. A failure's text becomes an InvokeError whose value is a JSON string, and
// this holds for task and immediate bodies alike.
TEST(DispatcherAnswers, CarryTheBodysValueBytesOrErrorText) {
    TestApp t;
    CommandRegistry registry;
    ASSERT_TRUE(registry.register_command("get_screenshot_data", {app::TaskBody(png_bytes), {}}));
    ASSERT_TRUE(registry.register_command("upload_image", {app::TaskBody(failing_upload), {}}));
    ASSERT_TRUE(registry.register_command(
        "get_version", {app::ImmediateBody([](const CommandInputs&) -> CommandResult { return CommandOutput(Json("1.2.0")); }), {}}));
    ASSERT_TRUE(registry.register_command(
        "show_overlay", {app::ImmediateBody([](const CommandInputs&) -> CommandResult { return fail("janela sumiu"); }), {}}));

    const auto bytes = dispatch(registry, t, "get_screenshot_data").get();
    ASSERT_TRUE(bytes && std::holds_alternative<Bytes>(*bytes));
    EXPECT_EQ(std::get<Bytes>(*bytes), (Bytes{0x89, 'P', 'N', 'G'}));
    const auto upload = dispatch(registry, t, "upload_image", Json{{"dataUrl", "data:,"}}).get();
    EXPECT_EQ(error_text(upload), "Upload falhou");
    EXPECT_EQ(std::get<InvokeError>(*upload).value, Json("Upload falhou"));  // a JSON string
    EXPECT_EQ(json_of(dispatch(registry, t, "get_version").get()), Json("1.2.0"));
    EXPECT_EQ(error_text(dispatch(registry, t, "show_overlay").get()), "janela sumiu");
}

TEST(CommandRegistry, RefusesBodiesThatDoNotFitTheirRow) {
    const app::ImmediateBody immediate = [](const CommandInputs&) -> CommandResult { return CommandOutput(Json()); };
    const app::TaskBody task = [](CommandInputs in) { return png_bytes(std::move(in)); };
    CommandRegistry registry;
    struct Case {
        std::string name;
        CommandBody body;
        std::string error;
    } cases[] = {
        {"take_screenshot", {task, {}}, "no command take_screenshot in the table"},
        {"get_version", {task, {}}, "command get_version runs at once"},
        {"open_site", {immediate, {}}, "command open_site runs as a task"},
        {"save_config", {task, {}}, "command save_config takes a record reader only for a record argument"},
        {"upload_image", {task, read_config_record},
         "command upload_image takes a record reader only for a record argument"},
    };
    // Each refusal is checked by its text. The cases are a name outside kCommandTable, a task body
    // on an immediate row and the reverse, and a record reader that does not fit the row's
    // argument kind, whether missing for save_config or given to upload_image.
    for (auto& c : cases) {
        const auto registered = registry.register_command(c.name, c.body);
        ASSERT_FALSE(registered) << c.name;
        EXPECT_EQ(registered.error(), c.error);
    }
    // The refused immediate body left nothing behind, so open_site still registers once. A second
    // body for the same name is then refused.
    ASSERT_TRUE(registry.register_command("open_site", {task, {}}));
    EXPECT_EQ(registry.register_command("open_site", {task, {}}).error(), "command open_site has a body already");
}

}  // namespace
}  // namespace vistrel
