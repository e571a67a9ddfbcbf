// A page's calls: commands go to the program's dispatcher, the shell's own operations through
// the grant. Both arrive here on the main thread.
#include <atomic>
#include <map>

#include <fmt/format.h>

#include "log/log.hpp"
#include "shell/gtk/schemes.hpp"
#include "shell/gtk/window_system.hpp"

namespace vistrel::shell::gtk {
namespace {

// The status sent with a refusal, both for a page outside the program and for an operation the
// grant does not admit.
constexpr int kRefused = 403;

// Carries one command's answer back to the main thread. Shared by every copy of the call's
// responder: if the last copy goes without an answer, the page is told instead of waiting.
class AnswerChannel {
public:
    AnswerChannel(GtkEventLoop& loop, std::shared_ptr<IpcRequest> request, std::weak_ptr<NativeWindow> window)
        : loop_(loop), request_(std::move(request)), window_(std::move(window)) {}
    // Runs when the last shared copy is released: a command whose responders were all dropped
    // without an answer still answers the page, with an error.
    ~AnswerChannel() {
        if (!sent_) send(to_invoke_error("o comando terminou sem resposta"));
    }
    void send(InvokeAnswer answer) {
        sent_ = true;
        // Posted to the loop so the request is answered on the main thread; because the window is
        // held weakly, an answer for a closed window is dropped.
        loop_.post([request = request_, window = window_, answer = std::move(answer)]() mutable {
            if (window.expired()) return;  // the page is gone: nobody to answer
            request->answer(std::move(answer));
        });
    }

private:
    GtkEventLoop& loop_;
    std::shared_ptr<IpcRequest> request_;
    std::weak_ptr<NativeWindow> window_;
    std::atomic<bool> sent_{false};
};

// Only a page served by the page scheme may call, and not a frame of another origin in it.
bool calls_from_own_page(const NativeWindow& window, const IpcRequest& request) {
    // The window's current URI must start with the page origin followed by a slash, and the
    // request's origin must equal the page origin exactly.
    const std::string root = std::string(kPageOrigin) + "/";
    return window.current_uri().compare(0, root.size(), root) == 0 && request.origin() == kPageOrigin;
}

// A missing, non-string or empty value fails, and the error names the key.
Result<std::string> text_argument(const Json& args, const char* key) {
    auto value = args.find(key);
    if (value == args.end() || !value->is_string() || value->get_ref<const std::string&>().empty())
        return fail(fmt::format("argumento {} inválido", key));
    return value->get<std::string>();
}

// Only an integer id is accepted; a float such as 1.5 or a string fails.
Result<std::int64_t> id_argument(const Json& args) {
    auto value = args.find("id");
    if (value == args.end() || !value->is_number_integer()) return fail("argumento id inválido");
    return value->get<std::int64_t>();
}

}  // namespace

void GtkWindowSystem::on_page_call(std::shared_ptr<IpcRequest> request, IpcCall call) {
    std::string label;
    WindowPtr window;
    // Looks for the window whose web view made the call; with no match, window stays null and the
    // call is refused below.
    for (auto& [candidate, native] : windows_) {
        if (native->view() == request->web_view()) {
            label = candidate;
            window = native;
        }
    }
    // A call from an unknown view or a foreign page is logged at debug level and refused with 403.
    if (!window || !calls_from_own_page(*window, *request)) {
        log::debug(log::kShell, fmt::format("chamada {} recusada: a página {} não é do programa", call.target,
                                            window ? window->current_uri() : request->origin()));
        request->refuse(kRefused, "chamada recusada: a página não é do programa");
        return;
    }
    if (!call.shell_operation) {
        dispatch_command(label, window, std::move(request), std::move(call));
        return;
    }
    // With no admits predicate, every shell operation is refused.
    if (!host_.admits || !host_.admits(call.target, label)) {
        log::debug(log::kShell, fmt::format("operação {} recusada para a janela {}", call.target, label));
        request->refuse(kRefused, fmt::format("operação {} não permitida para a janela {}", call.target, label));
        return;
    }
    // A payload that is not a JSON object becomes an empty object, so operations that need
    // arguments fail in the helpers with their own messages.
    const Json* args = std::get_if<Json>(&call.payload);
    auto done = run_shell_operation(label, *window, call.target, args && args->is_object() ? *args : Json::object());
    // Failures go back as 400 with their message; success answers with a default-constructed Json.
    if (!done)
        request->refuse(400, done.error());
    else
        request->answer(Json());
}

void GtkWindowSystem::dispatch_command(const std::string& label, const WindowPtr& window,
                                       std::shared_ptr<IpcRequest> request, IpcCall call) {
    // With no dispatcher, the page gets 500 at once instead of waiting for an answer.
    if (!host_.dispatch) {
        request->refuse(500, "nenhum despachante de comandos");
        return;
    }
    auto channel = std::make_shared<AnswerChannel>(loop_, std::move(request), window);
    // Every copy of the responder shares the channel, so the page gets an answer either from a
    // send or from the release of the last copy.
    host_.dispatch(CommandCall{
        std::move(call.target),
        label,
        std::move(call.payload),
        Responder([channel](InvokeAnswer answer) { channel->send(std::move(answer)); }),
        std::nullopt,
    });
}

Result<void> GtkWindowSystem::run_shell_operation(const std::string& label, NativeWindow& window,
                                                  const std::string& operation, const Json& args) {
    // Both operations need a non-empty event name and an integer id before anything changes.
    if (operation == "event.listen" || operation == "event.unlisten") {
        auto event = text_argument(args, "event");
        if (!event) return fail(event.error());
        auto id = id_argument(args);
        if (!id) return fail(id.error());
        if (operation == "event.unlisten") {
            events_.unlisten(label, *event, *id);
            return {};
        }
        // The payloads that listen returns are delivered to the window at once.
        for (const auto& payload : events_.listen(label, *event, *id)) deliver(window, *event, payload);
        return {};
    }
    if (operation == "window.close") {
        // After this call's answer has gone out.
        loop_.post([this, label] {
            // The window is looked up again by label, so one that closed in the meantime is
            // skipped.
            if (auto still_open = find(label)) still_open->close();
        });
        return {};
    }
    // Operations that take no arguments map to member functions; the table is built once, on first
    // use.
    static const std::map<std::string, void (NativeWindow::*)()> kWindowChanges = {
        {"window.hide", &NativeWindow::hide},
        {"window.show", &NativeWindow::show},
        {"window.setFocus", &NativeWindow::focus},
    };
    if (auto change = kWindowChanges.find(operation); change != kWindowChanges.end()) {
        (window.*change->second)();
        return {};
    }
    if (operation == "window.setIgnoreCursorEvents") {
        auto ignore = args.find("ignore");
        // ignore must be a JSON boolean; anything else fails without changing the window.
        if (ignore == args.end() || !ignore->is_boolean()) return fail("argumento ignore inválido");
        window.set_click_through(ignore->get<bool>());
        return {};
    }
    // Any other operation name is an error, which on_page_call answers with 400.
    return fail(fmt::format("operação desconhecida: {}", operation));
}

}  // namespace vistrel::shell::gtk
