#pragma once
// A page's call of a named command, as the shell hands it to the dispatcher.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "shell/app.hpp"
#include "shell/types.hpp"

namespace vistrel::shell {

// The error value a page's call rejects with (a JSON string holding the text).
struct InvokeError {
    Json value;
};

using InvokeAnswer = std::variant<Json, Bytes, InvokeError>;

// Answers one call exactly once, from any thread; later answers are dropped, and so is
// the answer when its page is gone.
class Responder {
public:
    explicit Responder(std::function<void(InvokeAnswer)> deliver)
        : state_(std::make_shared<State>(std::move(deliver))) {}

    void respond(InvokeAnswer answer) const {
        if (state_->answered.exchange(true)) return;
        state_->deliver(std::move(answer));
    }
    bool answered() const { return state_->answered.load(); }

private:
    struct State {
        explicit State(std::function<void(InvokeAnswer)> d) : deliver(std::move(d)) {}
        std::function<void(InvokeAnswer)> deliver;
        std::atomic<bool> answered{false};
    };
    std::shared_ptr<State> state_;
};

struct CommandCall {
    std::string name;
    std::optional<std::string> window_label;  // the window whose page called; none outside a window
    std::variant<Json, Bytes> payload;        // a JSON object of camelCase keys, or raw bytes
    Responder responder;
    std::optional<AppHandle> app;             // filled in by the application before dispatch
};

inline InvokeError to_invoke_error(const std::string& text) { return InvokeError{Json(text)}; }

}  // namespace vistrel::shell
