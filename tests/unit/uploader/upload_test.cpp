/*
 * Drives `upload_screenshot` against a local service fixture, which answers with the
 * `ServiceAnswer` set before each call and records every request it receives. Tests check several
 * things: the exact request shape, the order in which failure texts are chosen, the link and
 * command-result rules applied to a decoded answer, the transport and proxy rules, and reading the
 * address and key from a deployment file at each call. The `DeploymentUpload` fixture redirects
 * `XDG_CONFIG_HOME`, and `ProxyEnvironment` swaps proxy variables. Both restore the environment
 * afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "service_fixture.hpp"
#include "uploader/share_link.hpp"
#include "uploader/upload.hpp"

namespace fs = std::filesystem;
using vistrel::testing::ServiceAnswer;
using vistrel::uploader::share_link;
using vistrel::uploader::upload_command_result;
using vistrel::uploader::upload_screenshot;

namespace {

const std::string kKey = "k3y-0123456789abcdefghijklmnopqrstuvwxyz";  // 40 visible characters

// Every byte value, plus sequences that look like multipart framing.
std::vector<std::uint8_t> awkward_image() {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    // `std::string` built from the literal stops at its terminating NUL, so this adds 22 bytes,
    // making 278 in all.
    for (char c : std::string("\r\n--\r\n\r\n--boundary--\r\n")) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

// The remaining fields of `ServiceAnswer` keep their defaults; the cases at the end of the failure
// test set them explicitly.
ServiceAnswer upload_answer(long status, std::string body, std::string content_type = "application/json") {
    return {"POST", "/api/upload", status, std::move(body), std::move(content_type)};
}

// `rfind` from offset 0 can only match at offset 0, so this is a prefix test; an empty prefix
// always matches.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class Upload : public vistrel::testing::ServiceTest {};

// The header-name set is compared whole, so any extra header the client added would fail the test.
TEST_F(Upload, PostsOneImagePartWithTheKeyAndOnlyTheClientDefaults) {
    service().set_answer(upload_answer(200, R"({"url":"U","raw_url":"R","ext":"E","views":{"n":[1]}})"));
    const auto image = awkward_image();
    auto response = upload_screenshot(image, service().https_url(), kKey);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->url, "U");
    EXPECT_EQ(response->raw_url, "R");
    EXPECT_EQ(response->ext, "E");
    EXPECT_EQ(response->error, std::nullopt);

    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    // The recorded line is prefixed with the scheme the request arrived on.
    EXPECT_EQ(request.line(), "https POST /api/upload HTTP/1.1");
    EXPECT_EQ(request.header_names(),
              (std::set<std::string>{"host", "accept", "x-api-key", "content-length", "content-type"}));
    EXPECT_EQ(request.header_values("accept"), std::vector<std::string>{"*/*"});
    EXPECT_EQ(request.header_values("x-api-key"), std::vector<std::string>{kKey});
    EXPECT_EQ(request.header_values("content-length"), std::vector<std::string>{std::to_string(request.body.size())});
    ASSERT_EQ(request.header_values("content-type").size(), 1u);
    EXPECT_TRUE(starts_with(request.header_values("content-type")[0], "multipart/form-data; boundary="));

    ASSERT_EQ(request.parts.size(), 1u);
    const auto& part = request.parts[0];
    EXPECT_EQ(part.name, "image");
    EXPECT_EQ(part.file_name, "screenshot.png");
    EXPECT_EQ(part.content_type, "image/png");
    // Byte-for-byte equality shows that the CR LF and dash sequences inside the image did not
    // break the multipart framing.
    EXPECT_EQ(part.content, std::string(image.begin(), image.end()));
}

// No answer is set, so the fixture's default answer is used; the asserts require it to count as a
// success.
TEST_F(Upload, EachUploadChoosesAFreshBoundary) {
    const auto image = awkward_image();
    ASSERT_TRUE(upload_screenshot(image, service().https_url(), kKey).ok());
    ASSERT_TRUE(upload_screenshot(image, service().https_url(), kKey).ok());
    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both values begin with the same multipart prefix, so a difference lies in the boundary.
    EXPECT_NE(requests[0].header_values("content-type"), requests[1].header_values("content-type"));
}

TEST_F(Upload, EmptyImageIsSentAsAnEmptyPart) {
    auto response = upload_screenshot({}, service().https_url(), kKey);
    ASSERT_TRUE(response.ok()) << response.error();
    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].parts.size(), 1u);
    EXPECT_EQ(requests[0].parts[0].name, "image");
    EXPECT_TRUE(requests[0].parts[0].content.empty());
}

// A JSON `error` member wins even over `url`. Without one, a non-success status gives `Erro HTTP`,
// the code and the reason phrase. A body that can't be read as an answer gives the invalid prefix
// with more text after it.
TEST_F(Upload, FailureTextsFollowTheOrderBodyThenStatus) {
    const std::string invalid = "Resposta inválida do servidor: ";
    const struct {
        std::string label;
        ServiceAnswer answer;
        std::string text;
        // The size limit is 8 << 20 = 8388608 bytes; the last case sends 11 bytes of valid JSON
        // plus 8388608 spaces, 8388619 in all, and is refused for size alone.
        bool whole;  // false: the text is a prefix followed by the client's own wording
    } cases[] = {
        {"404 html page", upload_answer(404, "<html>Not Found</html>", "text/html"), invalid, false},
        {"500 with error", upload_answer(500, R"({"error":"disco cheio"})"), "disco cheio", true},
        {"500 error wins over url", upload_answer(500, R"({"url":"U","error":"disco cheio"})"), "disco cheio", true},
        {"500 empty object", upload_answer(500, "{}"), "Erro HTTP 500 Internal Server Error", true},
        {"500 null error", upload_answer(500, R"({"error":null})"), "Erro HTTP 500 Internal Server Error", true},
        {"404 empty object", upload_answer(404, "{}"), "Erro HTTP 404 Not Found", true},
        {"503 with url", upload_answer(503, R"({"url":"U"})"), "Erro HTTP 503 Service Unavailable", true},
        {"unregistered status", upload_answer(599, "{}"), "Erro HTTP 599 <unknown status code>", true},
        {"redirect not followed", upload_answer(302, "{}"), "Erro HTTP 302 Found", true},
        {"repeated member", upload_answer(200, R"({"url":"a","url":"b"})"), invalid, false},
        {"number for a text", upload_answer(200, R"({"url":5})"), invalid, false},
        {"array of three", upload_answer(200, R"(["U","R","E"])"), invalid, false},
        {"empty body", upload_answer(200, ""), invalid, false},
        {"NUL after the answer", upload_answer(200, std::string("{\"url\":\"U\"}\0{\"url\":1}", 21)), invalid,
         false},
        {"body cut short", {"POST", "/api/upload", 200, R"({"url":)", "application/json", 0, "truncate"}, invalid,
         false},
        {"no answer at all", {"POST", "/api/upload", 200, "", "application/json", 0, "close"}, "Erro de conexão: ",
         false},
        {"answer without end", {"POST", "/api/upload", 200, R"({"url":"U"}  )", "application/json", 0, "endless"},
         invalid + "resposta maior que o limite de 8388608 bytes", true},
        // Read to its end, a valid answer.
        {"answer past the limit", upload_answer(200, R"({"url":"U"})" + std::string(8 << 20, ' ')),
         invalid + "resposta maior que o limite de 8388608 bytes", true},
    };
    // `ASSERT_FALSE` stops the loop at the first case that unexpectedly succeeds.
    for (const auto& c : cases) {
        service().set_answer(c.answer);
        auto response = upload_screenshot(awkward_image(), service().https_url(), kKey);
        ASSERT_FALSE(response.ok()) << c.label;
        if (c.whole)
            EXPECT_EQ(response.error(), c.text) << c.label;
        else
            EXPECT_TRUE(starts_with(response.error(), c.text) && response.error().size() > c.text.size())
                << c.label << ": " << response.error();
    }
}

// A success status with no `url` still yields a response. `share_link` then returns the answer's
// `error` text if there is one, else the generic text, in either mode.
TEST_F(Upload, SuccessfulStatusWithoutUrlIsLeftToTheLinkRule) {
    service().set_answer(upload_answer(200, R"({"url":null,"error":"cota excedida"})"));
    auto response = upload_screenshot(awkward_image(), service().https_url(), kKey);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(share_link(*response, false).error(), "cota excedida");

    service().set_answer(upload_answer(200, "{}"));
    response = upload_screenshot(awkward_image(), service().https_url(), kKey);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(share_link(*response, true).error(), "Upload falhou");
}

// In agent mode, `raw_url` and a non-null `ext` give `raw_url` + "." + `ext`. Otherwise the link
// is `url`. The command result keeps only `url`, `raw_url` and `ext`, in key order, with null for
// any missing one. An array answer is read by position. Status 201 counts as success.
TEST_F(Upload, LinkAndCommandResultFromTheServiceAnswer) {
    const struct {
        std::string body;
        bool agent_mode;
        std::string link;
        std::string result;
    } cases[] = {
        {R"({"url":"U","raw_url":"R","ext":"E","other":1})", false, "U", R"({"ext":"E","raw_url":"R","url":"U"})"},
        {R"({"url":"U","raw_url":"R","ext":"E","other":1})", true, "R.E", R"({"ext":"E","raw_url":"R","url":"U"})"},
        {R"({"url":"U","raw_url":"R"})", true, "U", R"({"ext":null,"raw_url":"R","url":"U"})"},
        {R"({"url":"U","raw_url":"R","ext":null})", true, "U", R"({"ext":null,"raw_url":"R","url":"U"})"},
        {R"({"url":"U","ext":"E"})", true, "U", R"({"ext":"E","raw_url":null,"url":"U"})"},
        {R"(["U","R","E",null])", true, "R.E", R"({"ext":"E","raw_url":"R","url":"U"})"},
    };
    for (const auto& c : cases) {
        service().set_answer(upload_answer(201, c.body));
        auto response = upload_screenshot(awkward_image(), service().https_url(), kKey);
        ASSERT_TRUE(response.ok()) << c.body << ": " << response.error();
        auto link = share_link(*response, c.agent_mode);
        ASSERT_TRUE(link.ok()) << c.body;
        EXPECT_EQ(*link, c.link) << c.body;
        EXPECT_EQ(upload_command_result(*response).dump(), c.result) << c.body;
    }
}

// With `SSL_CERT_FILE` removed, the fixture's certificate is not trusted, so the handshake fails
// before any request is recorded.
TEST_F(Upload, UntrustedCertificateIsAConnectionFailure) {
    ::unsetenv("SSL_CERT_FILE");
    auto response = upload_screenshot(awkward_image(), service().https_url(), kKey);
    ASSERT_FALSE(response.ok());
    EXPECT_TRUE(starts_with(response.error(), "Erro de conexão: ")) << response.error();
    EXPECT_TRUE(service().requests().empty());
}

// Port 1 has nothing listening, so the connect itself fails.
TEST_F(Upload, NothingListeningIsAConnectionFailure) {
    auto response = upload_screenshot(awkward_image(), "https://127.0.0.1:1", kKey);
    ASSERT_FALSE(response.ok());
    EXPECT_TRUE(starts_with(response.error(), "Erro de conexão: ")) << response.error();
}

TEST_F(Upload, UnparsableAddressIsAConnectionFailure) {
    // An empty string, text with no scheme and a scheme with no host all surface with the
    // connection-failure prefix.
    for (const std::string base : {"", "not an address", "https://"}) {
        auto response = upload_screenshot(awkward_image(), base, kKey);
        ASSERT_FALSE(response.ok()) << base;
        EXPECT_TRUE(starts_with(response.error(), "Erro de conexão: ")) << response.error();
    }
}

TEST_F(Upload, PlainHttpCarriesTheKeyOnlyToThisMachine) {
    // `rfind(':')` keeps the colon, so this is ":" plus the port, ready to append to a host name.
    const std::string port = service().http_url().substr(service().http_url().rfind(':'));
    for (const std::string& base : {service().http_url(), "http://localhost" + port}) {
        auto response = upload_screenshot(awkward_image(), base, kKey);
        EXPECT_TRUE(response.ok()) << base << ": " << response.error();
    }
    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.scheme, "http");
        EXPECT_EQ(request.header_values("x-api-key"), std::vector<std::string>{kKey});
    }

    // The refusal from the transport rule appears after the connection-failure prefix.
    for (const std::string base : {"http://192.0.2.1", "http://share.example.com"}) {
        auto response = upload_screenshot(awkward_image(), base, kKey);
        ASSERT_FALSE(response.ok()) << base;
        EXPECT_EQ(response.error(), "Erro de conexão: HTTP sem TLS só é permitido para um endereço de loopback");
    }
}

// Sets proxy variables for one test, clearing the exemption the service fixture made.
class ProxyEnvironment {
public:
    // Saves and removes all four variables, including the `NO_PROXY` exemption, then points both
    // proxies at the given address.
    ProxyEnvironment(const std::string& proxy) {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
            ::unsetenv(name);
        }
        ::setenv("http_proxy", proxy.c_str(), 1);
        ::setenv("https_proxy", proxy.c_str(), 1);
    }
    // Unsets all four first, so a variable absent before the test stays absent; only saved ones
    // are set back.
    ~ProxyEnvironment() {
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"http_proxy", "https_proxy", "NO_PROXY", "no_proxy"};
    // Name and value of each variable that was set on entry.
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The proxy on port 1 is unreachable, so HTTPS fails only because it goes through the proxy. Plain
// loopback HTTP still reaches the service directly, and the single recorded request is that one.
TEST_F(Upload, HttpsTakesTheProxyFromTheEnvironmentPlainLoopbackNever) {
    const ProxyEnvironment unreachable_proxy("http://127.0.0.1:1");
    auto through_proxy = upload_screenshot(awkward_image(), service().https_url(), kKey);
    ASSERT_FALSE(through_proxy.ok());
    EXPECT_TRUE(starts_with(through_proxy.error(), "Erro de conexão: ")) << through_proxy.error();

    auto direct = upload_screenshot(awkward_image(), service().http_url(), kKey);
    EXPECT_TRUE(direct.ok()) << direct.error();
    ASSERT_EQ(service().requests().size(), 1u);
    EXPECT_EQ(service().requests()[0].scheme, "http");
}

TEST_F(Upload, KeyThatIsNoHeaderValueIsRefusedBeforeSending) {
    // A key containing CR LF would split the header; it must be refused without any request
    // reaching the service.
    auto response = upload_screenshot(awkward_image(), service().https_url(), "abc\r\nX-Injected: 1");
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error(), "Erro de conexão: Valor inválido para o cabeçalho X-API-Key");
    EXPECT_TRUE(service().requests().empty());
}

// Points the user's config folder at a folder of the test's own.
class DeploymentUpload : public Upload {
protected:
    // The folder name carries the process id so parallel test processes don't share it. Leftovers
    // from an earlier run are removed before the application subfolder is created.
    void SetUp() override {
        Upload::SetUp();
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) saved_xdg_ = xdg;
        config_home_ = fs::temp_directory_path() / ("vistrel-upload-test-" + std::to_string(::getpid()));
        fs::remove_all(config_home_);
        fs::create_directories(config_home_ / "com.vistrel.desktop");
        ::setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
    }
    // Restores the earlier value, or unsets the variable if there was none, before deleting the
    // folder.
    void TearDown() override {
        if (saved_xdg_)
            ::setenv("XDG_CONFIG_HOME", saved_xdg_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(config_home_);
        Upload::TearDown();
    }
    // Values are pasted in unescaped, so they must not contain quotes or backslashes.
    void write_deployment(const std::string& base_url, const std::string& key) {
        std::ofstream(config_home_ / "com.vistrel.desktop" / "deployment.json")
            << R"({"base_url": ")" << base_url << R"(", "upload_api_key": ")" << key << R"("})";
    }

private:
    fs::path config_home_;
    std::optional<std::string> saved_xdg_;
};

// The two-argument form reads the deployment file itself. The second request carrying the new key
// shows that the file is read again at each upload.
TEST_F(DeploymentUpload, AddressAndKeyAreReadAtEachUpload) {
    write_deployment(service().https_url(), kKey);
    ASSERT_TRUE(upload_screenshot(awkward_image(), {}).ok());
    write_deployment(service().https_url(), "second-key");
    ASSERT_TRUE(upload_screenshot(awkward_image(), {}).ok());

    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header_values("x-api-key"), std::vector<std::string>{kKey});
    EXPECT_EQ(requests[1].header_values("x-api-key"), std::vector<std::string>{"second-key"});
}

TEST_F(DeploymentUpload, MissingDeploymentIsAConnectionFailure) {
    // No deployment file was written, so the read fails with its own text after the connection
    // prefix.
    auto response = upload_screenshot(awkward_image(), {});
    ASSERT_FALSE(response.ok());
    EXPECT_TRUE(starts_with(response.error(), "Erro de conexão: configuração de implantação ausente: "))
        << response.error();
}

}  // namespace
