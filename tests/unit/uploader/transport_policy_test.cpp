/*
 * Checks which upload addresses `check_transport` accepts and how. Each case pairs a URL with the
 * expected `Transport`, or with an empty optional when it must be refused. The second test pins
 * the exact refusal texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "uploader/transport_policy.hpp"

using vistrel::uploader::check_transport;
using vistrel::uploader::Transport;

namespace {

// The cases show the rules: the scheme and `localhost` match in any letter case, the whole
// 127.x.x.x block counts as loopback, and `::1` counts in short and long form. A name that only
// begins with a loopback address, other schemes, and text with no scheme are refused.
TEST(TransportPolicy, HttpsAnywherePlainHttpOnlyToThisMachine) {
    // An empty optional, so that refused cases compare equal to the nullopt built for a failed
    // verdict.
    const std::optional<Transport> refused;
    const struct {
        std::string url;
        std::optional<Transport> transport;
    } cases[] = {
        {"https://share.example.com/api/upload", Transport::encrypted},
        {"HTTPS://share.example.com/api/upload", Transport::encrypted},
        {"https://192.0.2.10:8443/api/upload", Transport::encrypted},
        {"https://127.0.0.1:8443/api/upload", Transport::encrypted},
        {"http://127.0.0.1:8080/api/upload", Transport::plain_loopback},
        {"HTTP://127.0.0.1:8080/api/upload", Transport::plain_loopback},
        {"http://127.10.20.30/api/upload", Transport::plain_loopback},
        {"http://localhost:9000/api/upload", Transport::plain_loopback},
        {"http://LocalHost/api/upload", Transport::plain_loopback},
        {"http://[::1]:9000/api/upload", Transport::plain_loopback},
        {"http://[0:0:0:0:0:0:0:1]/api/upload", Transport::plain_loopback},
        {"http://share.example.com/api/upload", refused},
        {"http://192.0.2.10/api/upload", refused},
        {"http://128.0.0.1/api/upload", refused},
        {"http://127.0.0.1.example.com/api/upload", refused},
        {"http://localhost.example.com/api/upload", refused},
        {"http://[::2]/api/upload", refused},
        {"ftp://127.0.0.1/api/upload", refused},
        {"file:///etc/passwd", refused},
        {"share.example.com/api/upload", refused},
        {"/api/upload", refused},
    };
    for (const auto& c : cases) {
        const auto verdict = check_transport(c.url);
        // Folding the verdict into an optional lets one `EXPECT_EQ` check accepted and refused
        // cases alike; on failure the refusal text is added to the message.
        const std::optional<Transport> got = verdict.ok() ? std::optional(*verdict) : std::nullopt;
        EXPECT_EQ(got, c.transport) << c.url << (verdict.ok() ? "" : ": " + verdict.error());
    }
}

TEST(TransportPolicy, RefusalOfPlainHttpSaysWhy) {
    EXPECT_EQ(check_transport("http://share.example.com/api/upload").error(),
              "HTTP sem TLS só é permitido para um endereço de loopback");
    // A non-HTTP scheme gets its own text, distinct from the text for plain HTTP to a remote host.
    EXPECT_EQ(check_transport("ftp://127.0.0.1/x").error(), "Unsupported protocol");
}

}  // namespace
