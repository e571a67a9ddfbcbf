#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "service_fixture.hpp"
#include "uploader/http_client.hpp"

using vistrel::testing::ServiceAnswer;
using vistrel::uploader::http_get;
using vistrel::uploader::RequestLimits;
using namespace std::chrono_literals;

namespace {

class HttpClient : public vistrel::testing::ServiceTest {};

TEST_F(HttpClient, GetSendsOnlyHostAndAcceptOverHttp11) {
    service().set_answer({"GET", "/api/version", 200, R"({"version":"1.3.0"})"});
    auto response = http_get(service().https_url() + "/api/version");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 200);
    ASSERT_TRUE(response->body.ok());
    EXPECT_EQ(*response->body, R"({"version":"1.3.0"})");

    const auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.line(), "https GET /api/version HTTP/1.1");
    EXPECT_EQ(request.header_names(), (std::set<std::string>{"host", "accept"}));
    EXPECT_EQ(request.header_values("accept"), std::vector<std::string>{"*/*"});
    EXPECT_TRUE(request.body.empty());
}

TEST_F(HttpClient, AnyStatusComesBackWithItsBody) {
    service().set_answer({"GET", "/api/version", 503, "busy", "text/plain"});
    auto response = http_get(service().https_url() + "/api/version");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 503);
    EXPECT_EQ(*response->body, "busy");
}

TEST_F(HttpClient, RedirectIsAnsweredNotFollowed) {
    ServiceAnswer redirect{"GET", "/api/version", 302, "{}"};
    service().set_answer(redirect);
    auto response = http_get(service().https_url() + "/api/version");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 302);
    EXPECT_EQ(service().requests().size(), 1u);
}

TEST_F(HttpClient, BodyCutShortIsABodyFailureNotAConnectionFailure) {
    service().set_answer({"GET", "/api/version", 200, R"({"version":)", "application/json", 0, "truncate"});
    auto response = http_get(service().https_url() + "/api/version");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 200);
    ASSERT_FALSE(response->body.ok());
    EXPECT_FALSE(response->body.error().empty());
}

TEST_F(HttpClient, NoResponseHeadIsAConnectionFailure) {
    service().set_answer({"GET", "/api/version", 200, "", "application/json", 0, "close"});
    EXPECT_FALSE(http_get(service().https_url() + "/api/version").ok());
}

TEST_F(HttpClient, UnknownCertificateAuthorityIsRefusedBeforeAnyRequest) {
    ::unsetenv("SSL_CERT_FILE");
    auto response = http_get(service().https_url() + "/api/version");
    ASSERT_FALSE(response.ok());
    EXPECT_NE(response.error().find("certificate"), std::string::npos) << response.error();
    EXPECT_TRUE(service().requests().empty());
}

// ---- an answer is read up to the body limit and no further -------------------------------

TEST_F(HttpClient, ABodyPastTheLimitIsABodyFailureAndReadingStopsThere) {
    constexpr std::size_t kLimit = 100'000;
    const auto filled = [](std::uint64_t size) {
        return ServiceAnswer{"GET", "/api/version", 200, "0123456789", "text/plain", 0, "respond", size};
    };
    ServiceAnswer endless = filled(0);
    endless.action = "endless";
    const struct {
        const char* name;
        ServiceAnswer answer;
        bool read;  // whole, or refused with the limit's text
    } cases[] = {
        {"exactly the limit", filled(kLimit), true},
        {"one byte more", filled(kLimit + 1), false},
        {"500 MB announced", filled(500'000'000), false},
        {"without end", endless, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().set_answer(c.answer);
        auto response = http_get(service().https_url() + "/api/version", {}, {.body = kLimit});
        ASSERT_TRUE(response.ok()) << response.error();
        EXPECT_EQ(response->status, 200);
        if (c.read) {
            ASSERT_TRUE(response->body.ok()) << response->body.error();
            EXPECT_EQ(response->body->size(), kLimit);
            EXPECT_EQ(response->body->substr(kLimit - 10), "0123456789");
        } else {
            ASSERT_FALSE(response->body.ok());
            EXPECT_EQ(response->body.error(), "resposta maior que o limite de 100000 bytes");
        }
    }
}

// ---- a dead peer is given up on; a slow one is not --------------------------------------

// A port that takes connections (the kernel completes them) but never reads: the TLS
// handshake never gets an answer.
class SilentPort {
public:
    SilentPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/api/version"; }

private:
    int fd_;
    int port_ = 0;
};

TEST_F(HttpClient, AConnectionThatNeverCompletesIsGivenUpOnAfterTheConnectLimit) {
    const SilentPort port;
    auto response = http_get(port.url(), {}, {.connect = 300ms});
    ASSERT_FALSE(response.ok());
    EXPECT_NE(response.error().find("timeout"), std::string::npos) << response.error();
}

// The service would answer after a minute; the stall limit ends the wait long before.
TEST_F(HttpClient, APeerThatSendsNothingIsGivenUpOnAfterTheStallLimit) {
    service().set_answer({"GET", "/api/version", 200, "{}", "application/json", 60});
    auto response = http_get(service().https_url() + "/api/version", {}, {.stall = 1s});
    ASSERT_FALSE(response.ok());
    EXPECT_NE(response.error().find("too slow"), std::string::npos) << response.error();
}

// Longer in all than the stall limit, but never silent for as long: no limit on the total time.
TEST_F(HttpClient, ASlowAnswerThatKeepsComingIsReadToItsEnd) {
    service().set_answer({"GET", "/api/version", 200, R"({"version":"1.3.0"})", "application/json", 0.2, "trickle"});
    auto response = http_get(service().https_url() + "/api/version", {}, {.stall = 2s});
    ASSERT_TRUE(response.ok()) << response.error();
    ASSERT_TRUE(response->body.ok()) << response->body.error();
    EXPECT_EQ(*response->body, R"({"version":"1.3.0"})");
}

// What the program's end does to a request still waiting: the service would answer after a minute.
TEST_F(HttpClient, AStopRequestEndsAWaitingRequest) {
    service().set_answer({"GET", "/api/version", 200, "{}", "application/json", 60});
    std::stop_source stopping;
    auto request = std::async(std::launch::async, [&] {
        return http_get(service().https_url() + "/api/version", {}, {.stop = stopping.get_token()});
    });
    while (service().requests().empty()) std::this_thread::sleep_for(10ms);
    stopping.request_stop();
    EXPECT_FALSE(request.get().ok());
}

}  // namespace
