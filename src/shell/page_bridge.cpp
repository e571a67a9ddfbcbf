/*
 * Checks and routes requests that pages make on the command scheme, and carries events back into
 * pages. on_request refuses unknown windows and foreign origins, then sends each call either to
 * the program's dispatcher, answered later through an AnswerChannel, or to a shell operation that
 * admits_ allows. Each open page owns a token in pages_: page_gone swaps in a new one and
 * page_closed drops it, so answers tied to the old token find it expired and are dropped. Events
 * pass through events_, which delivers or holds them per listener, and reach the page as evaluated
 * script.
 */
#include "shell/page_bridge.hpp"

#include <atomic>

#include <fmt/format.h>

#include "shell/log_failure.hpp"
#include "shell/command.hpp"
#include "shell/protocols.hpp"

namespace vistrel::shell {
namespace {

// Status sent for calls from foreign pages and for disallowed operations.
constexpr int kRefused = 403;

// Carries one command's answer back to the main thread. Shared by every copy of the call's
// responder: if the last copy goes without an answer, the page is told instead of waiting.
class AnswerChannel {
public:
    // The page token is kept weak, so the channel never keeps a page's token alive.
    AnswerChannel(EventLoop& loop, PageReply reply, std::weak_ptr<const int> page)
        : loop_(loop), reply_(std::move(reply)), page_(std::move(page)) {}
    ~AnswerChannel() {
        // When the last responder copy goes without answering, the page gets an error instead of
        // waiting forever.
        if (!sent_) send(to_invoke_error("o comando terminou sem resposta"));
    }
    void send(InvokeAnswer answer) {
        // Atomic, because send may run on whichever thread answers while the destructor reads it.
        sent_ = true;
        loop_.post([reply = reply_, page = page_, answer = std::move(answer)]() mutable {
            // The reply always runs on the main thread; it is dropped when the page was reloaded
            // or closed since the call.
            if (page.expired()) return;  // the page is gone: nobody to answer
            reply(answer_response(std::move(answer)));
        });
    }

private:
    EventLoop& loop_;
    PageReply reply_;
    std::weak_ptr<const int> page_;
    std::atomic<bool> sent_{false};
};

Result<std::string> text_argument(const Json& args, const char* key) {
    auto value = args.find(key);
    // The argument must be present, a string and not empty.
    if (value == args.end() || !value->is_string() || value->get_ref<const std::string&>().empty())
        return fail(fmt::format("argumento {} inválido", key));
    return value->get<std::string>();
}

Result<std::int64_t> id_argument(const Json& args) {
    auto value = args.find("id");
    // Only integer JSON numbers count; 3.0 or "3" fail.
    if (value == args.end() || !value->is_number_integer()) return fail("argumento id inválido");
    return value->get<std::int64_t>();
}

Result<void> missing(const std::string& label) { return fail(fmt::format("janela {} não encontrada", label)); }

// Compact output that replaces invalid UTF-8 rather than throwing.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

PageBridge::PageBridge(EventLoop& loop, WindowSystem& windows, PageBackend& backend)
    : loop_(loop), windows_(windows), backend_(backend) {}

void PageBridge::attach(const PageHost& host) {
    dispatch_ = host.dispatch;
    admits_ = host.admits;
}

// Each open creates a fresh token, replacing any earlier one under the same label.
void PageBridge::page_opened(const std::string& label) { pages_[label] = std::make_shared<const int>(0); }

void PageBridge::page_gone(const std::string& label) {
    auto page = pages_.find(label);
    // An unknown label is ignored.
    if (page == pages_.end()) return;
    page->second = std::make_shared<const int>(0);
    events_.page_gone(label);
}

void PageBridge::page_closed(const std::string& label) {
    pages_.erase(label);
    events_.forget(label);
}

bool PageBridge::calls_from_own_page(const std::string& label, const PageRequest& request) const {
    const std::string root = std::string(kPageOrigin) + "/";
    // Both must hold: the window currently shows a document under kPageOrigin followed by "/", and
    // the request's Origin header equals kPageOrigin exactly.
    return backend_.page_uri(label).compare(0, root.size(), root) == 0 && request.origin == kPageOrigin;
}

void PageBridge::on_request(const std::optional<std::string>& label, PageRequest request, PageReply reply) {
    const bool known = label && pages_.count(*label) > 0;
    if (!known || !calls_from_own_page(*label, request)) {
        std::string_view called = request.path ? std::string_view(*request.path) : std::string_view();
        // The logged call name drops its leading slash; the log names the page's URI when the
        // window is known, else the request's Origin.
        if (!called.empty() && called.front() == '/') called.remove_prefix(1);
        log::debug(log::kShell, fmt::format("chamada {} recusada: a página {} não é do programa", called,
                                            known ? backend_.page_uri(*label) : request.origin));
        reply(refusal_response(kRefused, "chamada recusada: a página não é do programa"));
        return;
    }
    auto call = read_page_call(std::move(request));
    if (!call) {
        // Calls that read_page_call cannot parse get kBadCallStatus with its reason.
        reply(refusal_response(kBadCallStatus, call.error()));
        return;
    }
    if (!call->shell_operation) {
        dispatch_command(*label, std::move(*call), std::move(reply));
        return;
    }
    // With no admission check set, every shell operation is refused.
    if (!admits_ || !admits_(call->target, *label)) {
        log::debug(log::kShell, fmt::format("operação {} recusada para a janela {}", call->target, *label));
        reply(refusal_response(kRefused, fmt::format("operação {} não permitida para a janela {}", call->target, *label)));
        return;
    }
    const Json* args = std::get_if<Json>(&call->payload);
    // Arguments that are not a JSON object run as an empty object.
    auto done = run_shell_operation(*label, call->target, args && args->is_object() ? *args : Json::object());
    reply(done ? answer_response(Json()) : refusal_response(kBadCallStatus, done.error()));
}

void PageBridge::dispatch_command(const std::string& label, PageCall call, PageReply reply) {
    if (!dispatch_) {
        reply(refusal_response(500, "nenhum despachante de comandos"));
        return;
    }
    // at() cannot miss, since on_request has already checked that pages_ knows the label.
    auto channel = std::make_shared<AnswerChannel>(loop_, std::move(reply), pages_.at(label));
    dispatch_(CommandCall{
        std::move(call.target),
        label,
        std::move(call.payload),
        Responder([channel](InvokeAnswer answer) { channel->send(std::move(answer)); }),
        std::nullopt,
    });
}

Result<void> PageBridge::run_shell_operation(const std::string& label, const std::string& operation,
                                             const Json& args) {
    if (operation == "event.listen" || operation == "event.unlisten") return change_listener(label, operation, args);
    if (operation == "window.close") {
        // After this call's answer has gone out.
        loop_.post([this, label] {
            log_if_failed(windows_.close_window(label), log::kShell, fmt::format("window.close: falha ao fechar {}", label));
        });
        return {};
    }
    if (operation == "window.hide") return windows_.hide_window(label);
    if (operation == "window.show") return windows_.show_window(label);
    if (operation == "window.setFocus") return windows_.focus_window(label);
    if (operation == "window.setIgnoreCursorEvents") {
        auto ignore = args.find("ignore");
        if (ignore == args.end() || !ignore->is_boolean()) return fail("argumento ignore inválido");
        return windows_.set_window_click_through(label, ignore->get<bool>());
    }
    // Any other operation name fails.
    return fail(fmt::format("operação desconhecida: {}", operation));
}

Result<void> PageBridge::change_listener(const std::string& label, const std::string& operation, const Json& args) {
    auto event = text_argument(args, "event");
    if (!event) return fail(event.error());
    auto id = id_argument(args);
    if (!id) return fail(id.error());
    if (operation == "event.unlisten") {
        events_.unlisten(label, *event, *id);
        return {};
    }
    // Listening returns the payloads held for this event, and they are delivered right away in the
    // order given.
    for (const auto& payload : events_.listen(label, *event, *id)) deliver(label, *event, payload);
    return {};
}

Result<void> PageBridge::emit_to_window(const std::string& label, const std::string& event, const Json& payload) {
    // Only pages the bridge knows can receive an event.
    if (!pages_.count(label)) return missing(label);
    send_or_hold(label, event, payload);
    return {};
}

void PageBridge::emit_to_all(const std::string& event, const Json& payload) {
    for (const auto& [label, page] : pages_) send_or_hold(label, event, payload);
}

void PageBridge::send_or_hold(const std::string& label, const std::string& event, const Json& payload) {
    // events_ decides: true means deliver now, otherwise the payload is held for a later listener.
    if (events_.deliver_or_hold(label, event, payload)) deliver(label, event, payload);
}

void PageBridge::deliver(const std::string& label, const std::string& event, const Json& payload) {
    // The script does nothing in a page without window.__HOST__; the event name is JSON-encoded,
    // so it becomes a quoted string literal.
    backend_.evaluate_script(label,
                             fmt::format("window.__HOST__&&window.__HOST__.__deliver({},{});", dump(Json(event)), dump(payload)));
}

}  // namespace vistrel::shell
