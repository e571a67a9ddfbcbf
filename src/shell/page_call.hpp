#pragma once
// The command scheme's wire form. A page's POST names a command (or, under "__shell/", one of
// the shell's own operations) and carries JSON, or raw bytes sent as application/octet-stream.
// The answer is JSON (200 application/json), raw bytes (200 application/octet-stream, an
// ArrayBuffer in the page) or an error value (an error status with the value as JSON).
#include <string>
#include <string_view>
#include <variant>

#include "common/result.hpp"
#include "shell/command.hpp"
#include "shell/page_backend.hpp"

namespace vistrel::shell {

inline constexpr std::string_view kShellPrefix = "__shell/";
inline constexpr int kBadCallStatus = 400;

struct PageCall {
    std::string target;  // command name, or the shell operation when `shell_operation`
    bool shell_operation = false;
    std::variant<Json, Bytes> payload;
};

Result<PageCall> read_page_call(PageRequest request);

PageResponse answer_response(InvokeAnswer answer);
// An error value holding `text`, with `status`.
PageResponse refusal_response(int status, const std::string& text);

}  // namespace vistrel::shell
