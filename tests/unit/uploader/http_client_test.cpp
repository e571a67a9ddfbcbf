#include <gtest/gtest.h>

#include <set>
#include <string>

#include "service_fixture.hpp"
#include "uploader/http_client.hpp"

using vistrel::testing::ServiceAnswer;
using vistrel::uploader::http_get;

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

}  // namespace
