/*
 * Checks read_page_call, which turns a page's HTTP request into a command or shell-operation call.
 * It also checks answer_response and refusal_response, which turn an answer into an HTTP response.
 * The request path names the command, and a "/__shell/" prefix marks a shell operation. The body
 * becomes JSON or raw bytes depending on the content type, and each refusal carries a fixed error
 * text.
 */
#include "shell/page_call.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vistrel;
using namespace vistrel::shell;

// Copies the text's characters into Bytes for body comparisons.
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(PageCall, ReadsCommandsAndShellOperationsWithTheirPayload) {
    struct Case {
        const char* what;
        // Fields in order: method, optional path, content type, a string left empty here, and
        // body.
        PageRequest request;
        std::string target;
        bool shell_operation;
        std::variant<Json, Bytes> payload;
    };
    const std::vector<Case> cases = {
        {"JSON arguments", {"POST", "/save_config", "application/json", "", bytes(R"({"data":[1]})")},
         "save_config", false, Json({{"data", {1}}})},
        {"no body", {"POST", "/get_version", "", "", {}}, "get_version", false, Json::object()},
        {"raw bytes", {"POST", "/upload", "application/octet-stream", "", {0, 1, 2}}, "upload", false, Bytes{0, 1, 2}},
        {"shell operation", {"POST", "/__shell/event.listen", "application/json", "", bytes(R"({"id":1})")},
         "event.listen", true, Json({{"id", 1}})},
        {"a name with a space", {"POST", "/get_config ", "", "", {}}, "get_config ", false, Json::object()},
    };
    for (const auto& c : cases) {
        auto call = read_page_call(c.request);
        ASSERT_TRUE(call) << c.what << ": " << call.error();
        EXPECT_EQ(call->target, c.target) << c.what;
        EXPECT_EQ(call->shell_operation, c.shell_operation) << c.what;
        EXPECT_EQ(call->payload, c.payload) << c.what;
    }
}

TEST(PageCall, RefusesWhatIsNoCall) {
    // The cases are a GET request, a missing path, nothing after "/" or "/__shell/", and a JSON
    // body that is cut off.
    const std::vector<std::pair<PageRequest, std::string>> cases = {
        {{"GET", "/get_version", "", "", {}}, "apenas POST é aceito"},
        {{"POST", std::nullopt, "", "", {}}, "nome de comando inválido"},
        {{"POST", "/", "", "", {}}, "nome de comando vazio"},
        {{"POST", "/__shell/", "", "", {}}, "nome de comando vazio"},
        {{"POST", "/save_config", "application/json", "", bytes("{\"data\":")}, "argumentos JSON inválidos"},
    };
    for (const auto& [request, error] : cases) {
        auto call = read_page_call(request);
        ASSERT_FALSE(call) << error;
        EXPECT_EQ(call.error(), error);
    }
}

TEST(PageCall, AnswersAsJsonBytesOrAnErrorValue) {
    const auto json = answer_response(Json({{"success", true}}));
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.content_type, "application/json");
    EXPECT_EQ(json.body, bytes(R"({"success":true})"));

    const auto raw = answer_response(Bytes{0x89, 'P'});
    EXPECT_EQ(raw.status, 200);
    EXPECT_EQ(raw.content_type, "application/octet-stream");
    EXPECT_EQ(raw.body, (Bytes{0x89, 'P'}));

    // An error is written as a JSON string with status kBadCallStatus, and refusal_response keeps
    // the given status and JSON-quotes its message.
    const auto error = answer_response(to_invoke_error("Sem screenshot para janela 'config'"));
    EXPECT_EQ(error.status, kBadCallStatus);
    EXPECT_EQ(error.content_type, "application/json");
    EXPECT_EQ(error.body, bytes(R"("Sem screenshot para janela 'config'")"));

    EXPECT_EQ(refusal_response(403, "não").body, bytes(R"("não")"));
    EXPECT_EQ(refusal_response(403, "não").status, 403);
}

}  // namespace
