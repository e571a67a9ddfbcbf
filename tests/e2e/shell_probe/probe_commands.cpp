/*
 * Answers the commands that the probe pages send. dispatch matches a call by its name and either
 * answers it at once or hands it to a task that answers after a 5 ms sleep. A "hold" call is
 * parked under its window label until release answers it. dispatch returns false for any name it
 * does not know and leaves that call unanswered.
 */
#include "probe_commands.hpp"

#include "probe_output.hpp"

namespace vistrel::probe {
namespace {

using shell::Bytes;
using shell::Json;
using shell::Task;

Task<void> answer_later(shell::Responder responder, shell::InvokeAnswer answer) {
    co_await shell::async_sleep(std::chrono::milliseconds(5));
    responder.respond(std::move(answer));
}

// Byte i is i mod 251, so byte 250 is 250, byte 251 is 0 and byte 300 is 49.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

// A bytes payload carries no JSON arguments, so this shared empty object lets args.value fall back
// to its defaults. For example, "bytes" sent with no n answers with an empty buffer.
const Json& json_of(const shell::CommandCall& call) {
    static const Json kNone = Json::object();
    const Json* json = std::get_if<Json>(&call.payload);
    return json ? *json : kNone;
}

}  // namespace

bool ProbeCommands::dispatch(shell::CommandCall& call) {
    const std::string label = call.window_label.value_or("");
    const Json& args = json_of(call);
    if (call.name == "report") {
        emit_line({{"kind", "report"}, {"label", label}, {"key", args.value("key", "")}, {"value", args.value("value", Json())}});
        call.responder.respond(Json());
    } else if (call.name == "echo") {
        call.responder.respond(args);
    } else if (call.name == "task_echo") {
        shell::spawn_async_task(*call.app, answer_later(call.responder, args));
    } else if (call.name == "bytes") {
        shell::spawn_async_task(*call.app, answer_later(call.responder, pattern(args.value("n", std::size_t{0}))));
    } else if (call.name == "echo_bytes") {
        auto* bytes = std::get_if<Bytes>(&call.payload);
        shell::spawn_async_task(*call.app, answer_later(call.responder, bytes ? std::move(*bytes) : Bytes()));
    } else if (call.name == "fail") {
        call.responder.respond(shell::to_invoke_error("falhou de propósito"));
    } else if (call.name == "hold") {
        std::lock_guard lock(mutex_);
        // A second hold from the same label replaces the first responder without ever calling
        // respond on it.
        held_.insert_or_assign(label, call.responder);
    } else {
        return false;
    }
    return true;
}

bool ProbeCommands::release(const std::string& label) {
    std::unique_lock lock(mutex_);
    auto held = held_.find(label);
    if (held == held_.end()) return false;
    auto responder = held->second;
    held_.erase(held);
    // The lock is dropped before responding, so the mutex is not held while the answer goes out.
    lock.unlock();
    responder.respond(Json());
    return true;
}

}  // namespace vistrel::probe
