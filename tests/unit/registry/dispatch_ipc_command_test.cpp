/*
 * Tests registry::dispatch_ipc_command against the program's command table and against small
 * hand-made tables. echo_table keeps each row's name, argument key and way of running, but swaps
 * the body for one that records the command and its thread in a shared Seen and answers with what
 * it received. dispatch wraps a promise in a shell::Responder and returns its future together with
 * whether the dispatcher took the call. From these, tests check routing, argument reading, window
 * checks, which thread ran a body, and the order of answers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "main/command_bodies.hpp"
#include "registry/dispatch_ipc_command.hpp"
#include "support/test_platform.hpp"

namespace vistrel {
namespace {

using registry::CommandInputs;
using registry::CommandOutput;
using registry::CommandResult;
using registry::CommandRow;
using registry::ImmediateBody;
using registry::RecordArgument;
using registry::TaskBody;
using registry::TextArgument;
using shell::Bytes;
using shell::InvokeAnswer;
using shell::InvokeError;
using shell::Json;
using testing::TestApp;
using Table = std::vector<CommandRow>;

// What the recording bodies saw.
struct Seen {
    // Guards both vectors: task bodies call note from runtime threads while the test thread reads.
    std::mutex mutex;
    std::vector<std::string> commands;
    // threads[i] is the thread that ran commands[i]; note appends to both together.
    std::vector<std::thread::id> threads;

    void note(const std::string& command) {
        std::lock_guard lock(mutex);
        commands.push_back(command);
        threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy taken under the lock, so the caller can inspect it while bodies may still be
    // running.
    std::vector<std::string> ran() {
        std::lock_guard lock(mutex);
        return commands;
    }
};

// The answer shows which body ran, what argument the dispatcher read and which window label it
// passed, so routing and argument reading can be checked from the answer alone.
Json echo(const std::string& command, const CommandInputs& in) {
    return {{"command", command}, {"argument", in.argument}, {"window", in.window_label}};
}

// The parameters are taken by value because the coroutine can run after the caller's arguments are
// gone; seen must outlive the task.
shell::Task<CommandResult> echo_task(std::string command, CommandInputs in, Seen* seen) {
    seen->note(command);
    co_return CommandOutput(echo(command, in));
}

// Accepts any JSON object as it is, and refuses everything else with the text the error test
// expects after the "invalid args" prefix.
Result<Json> read_config_record(const Json& value) {
    if (!value.is_object()) return fail("expected the Config record");
    return value;
}

// The program's table with every body, and the record reader, swapped for ones that answer
// with what they were given: the names, keys and ways of running are the program's own.
Table echo_table(Seen& seen) {
    // The copy keeps program order and each row's argument kind, key and reads_window; only the
    // bodies and the record reader change. Both body kinds capture seen by reference, so the Seen
    // must outlive the table; Dispatcher declares seen before table for this reason.
    const auto program = app::command_table();
    Table table(program.begin(), program.end());
    for (auto& row : table) {
        const std::string name(row.name);
        if (std::holds_alternative<ImmediateBody>(row.body))
            row.body = ImmediateBody([name, &seen](const CommandInputs& in) -> CommandResult {
                seen.note(name);
                return CommandOutput(echo(name, in));
            });
        else
            row.body = TaskBody([name, &seen](CommandInputs in) { return echo_task(name, std::move(in), &seen); });
        if (auto* record = std::get_if<RecordArgument>(&row.argument)) record->read = read_config_record;
    }
    return table;
}

// handled is dispatch's return value; answer is fed by the responder handed to the dispatcher.
struct Call {
    bool handled = false;
    std::future<InvokeAnswer> answer;

    // The answer within 5 s, or nothing.
    std::optional<InvokeAnswer> get() {
        // Waiting at most 5 s turns a lost answer into a failure instead of a hang. get consumes
        // the future, so each Call can be read only once.
        if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
        return answer.get();
    }
    // A zero wait only polls: it is true just when the answer was set before this point.
    bool answered_already() { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // The call was dropped without any answer.
    bool never_answered() {
        // The command is local to dispatch. If the dispatcher does not keep its responder, the
        // last copy of the promise is destroyed unset, and get throws future_error; a real answer
        // makes this return false.
        try {
            answer.get();
            return false;
        } catch (const std::future_error&) {
            return true;
        }
    }
};

Call dispatch(const Table& table, const TestApp& t, std::string name,
              std::variant<Json, Bytes> payload = Json::object(),
              std::optional<std::string> window = std::string("overlay-0")) {
    // The promise is shared, so the Responder's copy keeps it alive after dispatch returns,
    // whichever thread answers.
    auto promise = std::make_shared<std::promise<InvokeAnswer>>();
    Call call{false, promise->get_future()};
    // By default the call comes from window "overlay-0"; passing std::nullopt makes it come from
    // outside any web-view window.
    shell::CommandCall command{std::move(name), std::move(window), std::move(payload),
                               shell::Responder([promise](InvokeAnswer a) { promise->set_value(std::move(a)); }),
                               t.app()};
    // False means the dispatcher did not take the call, as with a name not in the table.
    call.handled = registry::dispatch_ipc_command(table, command);
    return call;
}

// A missing or non-error answer gives "<no error>", so the comparison prints a readable value. An
// error value that is not a JSON string would make get<std::string> throw.
std::string error_text(const std::optional<InvokeAnswer>& answer) {
    if (!answer || !std::holds_alternative<InvokeError>(*answer)) return "<no error>";
    return std::get<InvokeError>(*answer).value.get<std::string>();
}

Json json_of(const std::optional<InvokeAnswer>& answer) {
    // A missing or non-JSON answer becomes a JSON string, so indexing it with ["command"] in a
    // test fails the comparison instead of reading a field.
    if (!answer || !std::holds_alternative<Json>(*answer)) return "<no JSON answer>";
    return std::get<Json>(*answer);
}

// Members initialise in declaration order, so seen exists before echo_table captures it.
class Dispatcher : public ::testing::Test {
protected:
    TestApp t;
    Seen seen;
    Table table = echo_table(seen);
};

// The key a row reads from the payload, or "" for none.
std::string key_of(const registry::Argument& argument) {
    if (const auto* text = std::get_if<TextArgument>(&argument)) return std::string(text->key);
    if (const auto* record = std::get_if<RecordArgument>(&argument)) return std::string(record->key);
    return "";
}

// Pins the program table to these 13 rows in this order. immediate means an ImmediateBody,
// otherwise a TaskBody; record means the key is read through a record reader rather than as text.
TEST(ProgramTable, HoldsTheCommandsInOrderWithTheirArgumentsAndWaysOfRunning) {
    const struct {
        std::string name;
        std::string key;
        bool record;
        bool immediate;
        bool reads_window;
    } expected[] = {
        {"overlay_ready", "", false, true, true},       {"show_overlay", "", false, true, true},
        {"overlay_dimmed", "", false, true, true},
        {"selection_cancel", "", false, false, false},  {"selection_complete", "", false, false, false},
        {"upload_image", "dataUrl", false, false, false}, {"save_image", "dataUrl", false, false, false},
        {"copy_image", "dataUrl", false, false, false}, {"get_config", "", false, true, false},
        {"save_config", "data", true, false, false},    {"get_version", "", false, true, false},
        {"open_site", "", false, false, false},         {"get_screenshot_data", "", false, false, true},
    };
    const auto table = app::command_table();
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(key_of(row.argument), expected[i].key);
        EXPECT_EQ(std::holds_alternative<RecordArgument>(row.argument), expected[i].record);
        EXPECT_EQ(std::holds_alternative<ImmediateBody>(row.body), expected[i].immediate);
        EXPECT_EQ(row.reads_window, expected[i].reads_window);
    }
}

TEST_F(Dispatcher, EachNameOfTheTableReachesItsOwnBody) {
    for (const auto& row : table) {
        Json payload = Json::object();
        // Builds a payload each row's argument accepts: a string for a text key, an object for a
        // record key, and an empty object for rows with no key.
        if (std::holds_alternative<TextArgument>(row.argument)) payload[key_of(row.argument)] = "data:image/png;base64,AA==";
        if (std::holds_alternative<RecordArgument>(row.argument)) payload[key_of(row.argument)] = Json::object();
        auto call = dispatch(table, t, std::string(row.name), payload);
        EXPECT_TRUE(call.handled) << row.name;
        EXPECT_EQ(json_of(call.get())["command"], row.name);
    }
}

// Near misses — case changes, surrounding spaces, a prefix, the empty name — must all go
// unhandled, run no body and leave the call unanswered.
TEST_F(Dispatcher, NamesMatchOnlyWholeAndByteForByte) {
    for (const auto* name : {"Upload_image", "upload_image ", " get_version", "upload", "GET_VERSION", ""}) {
        auto call = dispatch(table, t, name);
        EXPECT_FALSE(call.handled) << name;
        EXPECT_TRUE(call.never_answered()) << name;  // handed back unanswered
    }
    EXPECT_TRUE(seen.ran().empty());
}

// With the dispatcher installed in the shell, an unhandled name becomes the shell's own error
// naming the command as sent. That includes its trailing space, hence the double space in the
// message.
TEST(DispatcherInTheShell, UnknownNamesAreRejectedByTheShellWithTheirName) {
    Seen seen;
    const auto table = echo_table(seen);
    TestApp t([&](shell::AppBuilder& b) {
        b.set_command_dispatcher([&table](shell::CommandCall& call) { return registry::dispatch_ipc_command(table, call); });
    });
    ASSERT_TRUE(t.fx().windows->build_webview_window(shell::new_window_builder("config", "windows/config.html").options()));
    EXPECT_EQ(error_text(t.fx().windows->invoke("config", "get_config ")), "Command get_config  not found");
    EXPECT_EQ(json_of(t.fx().windows->invoke("config", "get_config"))["command"], "get_config");
}

// An ImmediateBody runs inside dispatch on the caller's thread, so the future is already ready
// when dispatch returns.
TEST_F(Dispatcher, ImmediateCommandsAnswerOnTheCallingThreadBeforeReturning) {
    for (const auto* name : {"overlay_ready", "show_overlay", "get_config", "get_version"}) {
        auto call = dispatch(table, t, name);
        ASSERT_TRUE(call.handled);
        EXPECT_TRUE(call.answered_already()) << name;
        EXPECT_EQ(seen.threads.back(), std::this_thread::get_id()) << name;
    }
}

// A TaskBody is run by the runtime, so the body records a thread other than the test's.
TEST_F(Dispatcher, TaskCommandsRunOnTheRuntime) {
    auto call = dispatch(table, t, "open_site");
    ASSERT_TRUE(call.handled);
    EXPECT_EQ(json_of(call.get())["command"], "open_site");
    EXPECT_NE(seen.threads.back(), std::this_thread::get_id());
}

// Blocks inside the task until the test opens the gate chosen by the argument's "gate" index,
// holding the task unanswered meanwhile.
shell::Task<CommandResult> gated_save(CommandInputs in, std::shared_future<void> gate) {
    gate.wait();
    co_return CommandOutput(Json{{"gate", in.argument["gate"]}});
}

// Two save_config calls wait on separate gates. Opening the second gate first must answer the
// second call while the first stays pending, so each task answers when it ends, not in the order
// the calls were made.
TEST(DispatcherTasks, AnswerInTheOrderTheyEndNotTheOrderOfTheCalls) {
    TestApp t;
    std::promise<void> open[2];
    std::shared_future<void> gates[2] = {open[0].get_future().share(), open[1].get_future().share()};
    const Table table{{.name = "save_config",
                       .argument = RecordArgument{"data", read_config_record},
                       .body = TaskBody([gates](CommandInputs in) {
                           return gated_save(in, gates[in.argument["gate"].get<int>()]);
                       })}};
    auto first = dispatch(table, t, "save_config", Json{{"data", {{"gate", 0}}}});
    auto second = dispatch(table, t, "save_config", Json{{"data", {{"gate", 1}}}});
    ASSERT_TRUE(first.handled && second.handled);  // returned while both bodies wait
    open[1].set_value();
    EXPECT_EQ(json_of(second.get()), (Json{{"gate", 1}}));
    EXPECT_FALSE(first.answered_already());
    open[0].set_value();
    EXPECT_EQ(json_of(first.get()), (Json{{"gate", 0}}));
}

// Each failed read is answered with "invalid args `key` for command `name`: " followed by the
// reader's message, yet dispatch still reports the call as handled. The cases cover a missing key,
// a misspelt key, an array payload, a wrong type (the JSON library's message), a bytes payload, a
// missing record and a record the reader refuses. seen stays empty because no body ran.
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
        auto call = dispatch(table, t, c.command, c.payload);
        EXPECT_TRUE(call.handled);
        EXPECT_EQ(error_text(call.get()), c.error);
    }
    EXPECT_TRUE(seen.ran().empty());
}

// Keys other than the row's own are dropped. selection_complete reads no key, so its body gets a
// null argument whatever rect holds, and get_version accepts even a bytes payload.
TEST_F(Dispatcher, ExtraKeysAreIgnoredAndArgumentsReachTheBody) {
    auto upload = dispatch(table, t, "upload_image", Json{{"dataUrl", "data:,x"}, {"rect", {1, 2}}});
    EXPECT_EQ(json_of(upload.get())["argument"], "data:,x");
    auto save = dispatch(table, t, "save_config", Json{{"data", {{"agentMode", true}}}, {"extra", nullptr}});
    EXPECT_EQ(json_of(save.get())["argument"], (Json{{"agentMode", true}}));
    for (const auto& rect : {Json(5), Json("x"), Json::object()}) {
        auto complete = dispatch(table, t, "selection_complete", Json{{"rect", rect}});
        EXPECT_EQ(json_of(complete.get())["argument"], nullptr);
    }
    auto bytes = dispatch(table, t, "get_version", Bytes{9});  // reads no key, so any payload does
    EXPECT_EQ(json_of(bytes.get())["command"], "get_version");
}

// Rows with reads_window refuse a call that has no window label, before the body runs; with a
// label, the body receives it exactly as sent. Only the one labelled call reaches a body.
TEST_F(Dispatcher, TheCallingWindowIsReadWhereTheCommandNeedsIt) {
    auto screenshot = dispatch(table, t, "get_screenshot_data", Json::object(), "overlay-2");
    EXPECT_EQ(json_of(screenshot.get())["window"], "overlay-2");
    auto outside = dispatch(table, t, "get_screenshot_data", Json::object(), std::nullopt);
    EXPECT_EQ(error_text(outside.get()), "command get_screenshot_data was not called from a web-view window");
    auto ready = dispatch(table, t, "overlay_ready", Json::object(), std::nullopt);
    EXPECT_EQ(error_text(ready.get()), "command overlay_ready was not called from a web-view window");
    EXPECT_EQ(seen.ran(), std::vector<std::string>{"get_screenshot_data"});
}

shell::Task<CommandResult> png_bytes(CommandInputs) { co_return CommandOutput(Bytes{0x89, 'P', 'N', 'G'}); }
shell::Task<CommandResult> failing_upload(CommandInputs) { co_return fail("Upload falhou"); }

CommandResult answer_with(Json value) { return CommandOutput(std::move(value)); }

// Bytes output arrives as Bytes, Json output as Json, and a failure from either kind of body as an
// InvokeError whose value is the message as a JSON string.
TEST(DispatcherAnswers, CarryTheBodysValueBytesOrErrorText) {
    TestApp t;
    const Table table{
        {.name = "get_screenshot_data", .body = TaskBody(png_bytes)},
        {.name = "upload_image", .argument = TextArgument{"dataUrl"}, .body = TaskBody(failing_upload)},
        {.name = "get_version", .body = ImmediateBody([](const CommandInputs&) { return answer_with("1.2.0"); })},
        {.name = "show_overlay",
         .body = ImmediateBody([](const CommandInputs&) -> CommandResult { return fail("janela sumiu"); })},
    };

    const auto bytes = dispatch(table, t, "get_screenshot_data").get();
    ASSERT_TRUE(bytes && std::holds_alternative<Bytes>(*bytes));
    EXPECT_EQ(std::get<Bytes>(*bytes), (Bytes{0x89, 'P', 'N', 'G'}));
    const auto upload = dispatch(table, t, "upload_image", Json{{"dataUrl", "data:,"}}).get();
    EXPECT_EQ(error_text(upload), "Upload falhou");
    EXPECT_EQ(std::get<InvokeError>(*upload).value, Json("Upload falhou"));  // a JSON string
    EXPECT_EQ(json_of(dispatch(table, t, "get_version").get()), Json("1.2.0"));
    EXPECT_EQ(error_text(dispatch(table, t, "show_overlay").get()), "janela sumiu");
}

// With two rows of the same name, the first one in the table answers and the second is never
// reached.
TEST(DispatcherRouting, TheFirstEqualNameDecides) {
    TestApp t;
    const Table table{
        {.name = "get_version", .body = ImmediateBody([](const CommandInputs&) { return answer_with("first"); })},
        {.name = "get_version", .body = ImmediateBody([](const CommandInputs&) { return answer_with("second"); })},
    };
    EXPECT_EQ(json_of(dispatch(table, t, "get_version").get()), Json("first"));
}

}  // namespace
}  // namespace vistrel
