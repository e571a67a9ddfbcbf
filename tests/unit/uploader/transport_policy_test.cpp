#include <gtest/gtest.h>

#include <string>

#include "uploader/transport_policy.hpp"

using vistrel::uploader::check_transport;

namespace {

TEST(TransportPolicy, HttpsAnywherePlainHttpOnlyToThisMachine) {
    const struct {
        std::string url;
        bool allowed;
    } cases[] = {
        {"https://share.example.com/api/upload", true},
        {"https://192.0.2.10:8443/api/upload", true},
        {"http://127.0.0.1:8080/api/upload", true},
        {"http://127.10.20.30/api/upload", true},
        {"http://localhost:9000/api/upload", true},
        {"http://LocalHost/api/upload", true},
        {"http://[::1]:9000/api/upload", true},
        {"http://[0:0:0:0:0:0:0:1]/api/upload", true},
        {"http://share.example.com/api/upload", false},
        {"http://192.0.2.10/api/upload", false},
        {"http://128.0.0.1/api/upload", false},
        {"http://127.0.0.1.example.com/api/upload", false},
        {"http://localhost.example.com/api/upload", false},
        {"http://[::2]/api/upload", false},
        {"ftp://127.0.0.1/api/upload", false},
        {"file:///etc/passwd", false},
        {"share.example.com/api/upload", false},
        {"/api/upload", false},
    };
    for (const auto& c : cases) {
        const auto verdict = check_transport(c.url);
        EXPECT_EQ(verdict.ok(), c.allowed) << c.url << ": " << verdict.error();
    }
}

TEST(TransportPolicy, RefusalOfPlainHttpSaysWhy) {
    EXPECT_EQ(check_transport("http://share.example.com/api/upload").error(),
              "Plain HTTP is only allowed to a loopback address");
    EXPECT_EQ(check_transport("ftp://127.0.0.1/x").error(), "Unsupported protocol");
}

}  // namespace
