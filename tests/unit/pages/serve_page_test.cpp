/*
 * Tests for serving pages from the fixture page table under the configured policy. Each test
 * requests a path through serve, then reads the response back with the shared helpers to check
 * status, content type, body and policy header. HTML pages get a fresh nonce on each style
 * element, plus a policy whose script-src lists the hashes of the script files and of the page's
 * own inline scripts. Other entries are sent unchanged and carry no headers. Request paths are
 * normalised and then run through a chain of fallbacks, each miss logged as a shell debug record,
 * ending in a 500 that names the path.
 */
#include <gtest/gtest.h>

#include <regex>

#include "manifest/configured_policy.hpp"
#include "pages/fixture_page_table.hpp"
#include "pages/serve_page.hpp"
#include "served_page_helpers.hpp"
#include "support/log_capture.hpp"

namespace vistrel {
namespace {

using testing::body_nonces;
using testing::body_text;
using testing::fixture_file;
using testing::header_of;
using testing::policy_directives;
using testing::sha256_source_of;
using Sources = std::vector<std::string>;

// Every request goes against the same fixture table and the same configured policy, so responses
// differ only by path and by the nonces made at each load.
shell::PageResponse serve(std::string_view path) {
    return pages::serve_page_request(pages::fixture_page_table(), manifest::configured_policy(), path);
}

// A missing header gives a one-element sentinel list, so a failed comparison prints something
// readable. A directive absent from the policy gives an empty list, because operator[] on the map
// inserts one.
Sources policy_sources(const shell::PageResponse& response, const std::string& directive) {
    const auto policy = header_of(response, pages::kPolicyHeader);
    if (!policy) return {"<no policy header>"};
    return policy_directives(*policy)[directive];
}

// Builds the style-src list a page should carry: 'self' first, then one 'nonce-…' source per nonce
// in body order. For example, nonces {"12","7"} give {"'self'", "'nonce-12'", "'nonce-7'"}.
Sources nonce_sources(const std::vector<std::string>& nonces) {
    Sources out{"'self'"};
    for (const auto& nonce : nonces) out.push_back("'nonce-" + nonce + "'");
    return out;
}

// These hashes are computed here from exact script texts, so the served policy is checked against
// values that do not come from the code under test. The texts must match the fixture scripts byte
// for byte.
const std::string kHostApiHash = sha256_source_of("// test bridge\nwindow.electronAPI = {};\n");
const std::string kOverlayJsHash = sha256_source_of("const a = 1;\nconst b = 2;\n");

// Two loads of one page must carry different nonces, and each load's style-src must name only its
// own nonce. The nonce itself must be 1 to 20 decimal digits.
TEST(ServePage, TwoLoadsOfAPageGetFreshNoncesMatchingTheirPolicy) {
    const auto first = serve("/windows/upload-badge.html");
    const auto second = serve("/windows/upload-badge.html");
    const auto first_nonces = body_nonces(first);
    const auto second_nonces = body_nonces(second);
    ASSERT_EQ(first_nonces.size(), 1u);
    ASSERT_EQ(second_nonces.size(), 1u);
    EXPECT_NE(first_nonces, second_nonces);
    EXPECT_TRUE(std::regex_match(first_nonces[0], std::regex("[0-9]{1,20}")));
    EXPECT_EQ(policy_sources(first, "style-src"), nonce_sources(first_nonces));
    EXPECT_EQ(policy_sources(second, "style-src"), nonce_sources(second_nonces));
}

// The expected body is the fixture text with exactly two edits, in body order: a nonce attribute
// inserted after the 6-character "<STYLE", and the 20-character placeholder replaced by the second
// nonce. So nonces[0] belongs to the upper-case element, and any other change to the markup fails
// the whole-body comparison.
TEST(ServePage, EveryStyleElementGetsItsOwnNonceAndNothingElseChanges) {
    const auto response = serve("/windows/config.html");
    const auto nonces = body_nonces(response);
    ASSERT_EQ(nonces.size(), 2u);  // the upper-case STYLE and the one that already had the attribute
    EXPECT_NE(nonces[0], nonces[1]);
    EXPECT_EQ(policy_sources(response, "style-src"), nonce_sources(nonces));

    auto expected = fixture_file("windows/config.html");
    expected.replace(expected.find("<STYLE"), 6, "<STYLE nonce=\"" + nonces[0] + "\"");
    expected.replace(expected.find("__HOST_STYLE_NONCE__"), 20, nonces[1]);
    EXPECT_EQ(body_text(response), expected);  // the commented-out <style> stays as it was
}

// For each page, script-src is 'self', then the two file hashes, then a hash of each inline
// script, taken over the exact text between its tags including the newlines. The badge script
// shows that a "</style>" inside a string does not cut the script short.
TEST(ServePage, PoliciesListTheScriptFileHashesAndThePagesOwnInlineHashes) {
    const std::string badge_inline = sha256_source_of("\nconst s = \"</style>\";\nwindow.done = true;\n");
    const std::string config_inline = sha256_source_of("\ndocument.querySelector('.row').dataset.ready = '1';\n");
    struct Case {
        std::string page;
        Sources script_src;
    } cases[] = {
        {"/windows/upload-badge.html", {"'self'", kHostApiHash, kOverlayJsHash, badge_inline}},
        {"/windows/overlay.html", {"'self'", kHostApiHash, kOverlayJsHash}},
        // The empty script and the one with src add nothing.
        {"/windows/config.html", {"'self'", kHostApiHash, kOverlayJsHash, config_inline}},
    };
    for (const auto& c : cases) EXPECT_EQ(policy_sources(serve(c.page), "script-src"), c.script_src) << c.page;
}

// The header is compared as one whole string. That pins the directive order, the "; " separators
// and the configured directives, which must pass through unchanged; only script-src and style-src
// take sources from the page.
TEST(ServePage, PagePolicyIsExactlyTheConfiguredOnePlusScriptHashesAndStyleNonces) {
    const auto response = serve("/windows/overlay.html");
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8");
    const auto nonce = body_nonces(response).at(0);
    EXPECT_EQ(header_of(response, pages::kPolicyHeader),
              "default-src 'self' 'unsafe-inline' 'unsafe-eval'; "
              "img-src 'self' data: vistrel-asset: http://vistrel-asset.localhost; "
              "connect-src vistrel-ipc: http://vistrel-ipc.localhost; "
              "script-src 'self' " + kHostApiHash + " " + kOverlayJsHash + "; "
              "style-src 'self' 'nonce-" + nonce + "'");
}

// Each spelling must reach overlay.html by a different route. The missing extension goes through
// the ".html" fallback; the trailing slash, the percent escape, the doubled slash and the "." go
// through normalisation; the relative path gains a leading slash. The canvas markup and the
// script-src confirm the right page was served.
TEST(ServePage, RequestPathsReachTheirPageThroughNormalisationAndFallbacks) {
    for (const auto* path : {"/windows/overlay", "/windows/overlay.html/", "/windows/%6Fverlay.html",
                             "//windows/./overlay", "windows/overlay.html"}) {
        const auto response = serve(path);
        EXPECT_EQ(response.status, 200) << path;
        EXPECT_NE(body_text(response).find("<canvas id=\"c\">"), std::string::npos) << path;
        EXPECT_EQ(policy_sources(response, "script-src"), (Sources{"'self'", kHostApiHash, kOverlayJsHash})) << path;
    }
}

// One fallback step must produce exactly one record. So the successful ".html" retry logs nothing
// beyond the miss that led to it.
TEST(ServePage, FallbackMissesAreDebugRecordsOfTheShell) {
    testing::LogCapture log;
    EXPECT_EQ(serve("/windows/overlay").status, 200);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Debug);
    EXPECT_EQ(records[0].target, log::kShell);
    EXPECT_EQ(records[0].message, "asset /windows/overlay not found; trying /windows/overlay.html");
}

// The misspelt path walks every fallback in order, one logged miss each, before the 500: first the
// ".html" suffix, then "/index.html" under the path, then the root "/index.html". The error answer
// is plain text with an empty header list, so it carries no policy.
TEST(ServePage, PathsNamingNoEntryAnswer500WithThePath) {
    testing::LogCapture log;
    const auto response = serve("/windows/overlya.html");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(body_text(response), "asset not found: /windows/overlya.html");
    EXPECT_EQ(response.content_type, "text/plain; charset=utf-8");
    EXPECT_TRUE(response.headers.empty());
    EXPECT_EQ(log.messages(log::kShell), (std::vector<std::string>{
        "asset /windows/overlya.html not found; trying /windows/overlya.html.html",
        "asset /windows/overlya.html.html not found; trying /windows/overlya.html/index.html",
        "asset /windows/overlya.html/index.html not found; trying /index.html",
    }));

    // The table has no index page, so the root and folders end here as well.
    for (const auto* path : {"/", "", "/windows/"}) {
        const auto folder = serve(path);
        EXPECT_EQ(folder.status, 500) << path;
        EXPECT_TRUE(body_text(folder).starts_with("asset not found: /")) << path;
    }
}

// Non-HTML entries are compared byte for byte with the fixture files on disk; the leading "/" is
// dropped to make the path relative to the fixture folder. The content type must follow each
// file's extension.
TEST(ServePage, OtherEntriesAreSentByteForByteWithoutPolicy) {
    struct Case {
        std::string path, type;
    } cases[] = {
        {"/assets/icon.png", "image/png"},
        {"/windows/overlay.js", "text/javascript; charset=utf-8"},  // keeps its CR LF line ends
        {"/windows/overlay.css", "text/css; charset=utf-8"},
        {"/host-api.js", "text/javascript; charset=utf-8"},
    };
    for (const auto& c : cases) {
        const auto response = serve(c.path);
        EXPECT_EQ(response.status, 200) << c.path;
        EXPECT_EQ(response.content_type, c.type) << c.path;
        EXPECT_TRUE(response.headers.empty()) << c.path;
        EXPECT_EQ(body_text(response), fixture_file(c.path.substr(1))) << c.path;
    }
}

}  // namespace
}  // namespace vistrel
