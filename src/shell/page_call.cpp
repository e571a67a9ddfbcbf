/*
 * Translates between the command scheme's requests and calls. read_page_call checks a page's POST
 * and turns it into a PageCall that names a command or shell operation and carries a JSON or raw
 * payload. answer_response and refusal_response encode the outcome as a PageResponse.
 */
#include "shell/page_call.hpp"

namespace vistrel::shell {
namespace {

constexpr std::string_view kRawType = "application/octet-stream";
constexpr const char* kJsonType = "application/json";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

Bytes json_bytes(const Json& value) {
    // Invalid UTF-8 in strings is replaced rather than making dump throw.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return Bytes(text.begin(), text.end());
}

}  // namespace

Result<PageCall> read_page_call(PageRequest request) {
    if (request.method != "POST") return fail("apenas POST é aceito");
    if (!request.path) return fail("nome de comando inválido");
    std::string path = std::move(*request.path);
    // One leading slash is dropped, so "/__shell/close" becomes target "close" with
    // shell_operation set.
    if (starts_with(path, "/")) path.erase(0, 1);

    PageCall call;
    if (starts_with(path, kShellPrefix)) {
        call.shell_operation = true;
        path.erase(0, kShellPrefix.size());
    }
    // A path of just "/" or "/__shell/" ends up empty here and is refused.
    if (path.empty()) return fail("nome de comando vazio");
    call.target = std::move(path);

    // A prefix match also accepts the type with parameters after it; such a body is passed on as
    // bytes, unparsed.
    if (starts_with(request.content_type, kRawType)) {
        call.payload = std::move(request.body);
        return call;
    }
    if (request.body.empty()) {
        call.payload = Json::object();
        return call;
    }
    // Parsing without exceptions, so bad JSON yields a discarded value instead of throwing.
    Json value = Json::parse(request.body.begin(), request.body.end(), nullptr, false);
    if (value.is_discarded()) return fail("argumentos JSON inválidos");
    call.payload = std::move(value);
    return call;
}

PageResponse answer_response(InvokeAnswer answer) {
    if (auto* bytes = std::get_if<Bytes>(&answer)) return {200, std::string(kRawType), {}, std::move(*bytes)};
    if (auto* value = std::get_if<Json>(&answer)) return {200, kJsonType, {}, json_bytes(*value)};
    return {kBadCallStatus, kJsonType, {}, json_bytes(std::get<InvokeError>(answer).value)};
}

PageResponse refusal_response(int status, const std::string& text) {
    return {status, kJsonType, {}, json_bytes(Json(text))};
}

}  // namespace vistrel::shell
