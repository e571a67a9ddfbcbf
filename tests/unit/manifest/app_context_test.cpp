/*
 * Checks the manifest layer: the application context built from the fixture page table, the
 * identity constants, the configured content policy and page URLs, and the semantic version
 * parser. The context is checked for its name, version and identifier, its page serving with the
 * policy header, its permission answers per window label, and the default window icon.
 */
#include <gtest/gtest.h>

#include "manifest/app_context.hpp"
#include "manifest/configured_policy.hpp"
#include "manifest/identity.hpp"
#include "manifest/protocols.hpp"
#include "manifest/semantic_version.hpp"
#include "pages/fixture_page_table.hpp"
#include "unit/pages/served_page_helpers.hpp"

namespace vistrel {
namespace {

TEST(AppContext, CarriesTheIdentityThePageProtocolTheGrantAndTheIcon) {
    auto context = manifest::build_app_context(pages::fixture_page_table(), [] { return std::string(); });
    ASSERT_TRUE(context) << context.error();
    EXPECT_EQ(context->name, "Vistrel");
    EXPECT_EQ(context->version, "1.2.0");
    EXPECT_EQ(context->identifier, "com.vistrel.desktop");

    const auto page = context->serve_page("/windows/overlay");
    EXPECT_EQ(page.status, 200);
    const auto policy = testing::header_of(page, pages::kPolicyHeader);
    ASSERT_TRUE(policy);
    // The served policy is the configured policy followed by a script-src list that begins with
    // 'self'.
    EXPECT_TRUE(policy->starts_with(pages::format_policy(manifest::configured_policy()) + "; script-src 'self' "));
    // An unknown asset path is answered with a body naming the path.
    EXPECT_EQ(testing::body_text(context->serve_page("/windows/nope.html")), "asset not found: /windows/nope.html");

    // Permission is decided per window label: "config" may close a window, an unlisted label may
    // not, and an unlisted operation is refused even for "config".
    EXPECT_TRUE(context->admits("window.close", "config"));
    EXPECT_FALSE(context->admits("window.close", "settings"));
    EXPECT_FALSE(context->admits("dialog.open", "config"));

    EXPECT_EQ(context->default_window_icon.width, 16u);
    EXPECT_EQ(context->default_window_icon.height, 16u);
    // 16×16 pixels at four bytes each, RGBA.
    EXPECT_EQ(context->default_window_icon.bytes.size(), 16u * 16u * 4u);
}

TEST(Identity, DescriptionAndVersion) {
    EXPECT_EQ(manifest::kDescription, "Vistrel \u2014 captura, anota e compartilha screenshots");
    auto version = manifest::parse_semantic_version(manifest::kVersion);
    ASSERT_TRUE(version) << version.error();
    // The version constant parses to 1.2.0 with empty pre-release and build parts.
    EXPECT_EQ(*version, (manifest::SemanticVersion{1, 2, 0, "", ""}));
}

TEST(ConfiguredPolicy, NamesTheAssetAndCommandProtocolsInBothForms) {
    EXPECT_EQ(pages::format_policy(manifest::configured_policy()),
              "default-src 'self' 'unsafe-inline' 'unsafe-eval'; "
              "img-src 'self' data: vistrel-asset: http://vistrel-asset.localhost; "
              "connect-src vistrel-ipc: http://vistrel-ipc.localhost");
    EXPECT_EQ(manifest::page_url("windows/config.html"), "vistrel://localhost/windows/config.html");
}

TEST(SemanticVersion, ParsesCoreWithOptionalPreReleaseAndBuild) {
    auto full = manifest::parse_semantic_version("10.0.3-beta.1+build.5");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(*full, (manifest::SemanticVersion{10, 0, 3, "beta.1", "build.5"}));
    // Each of these is refused: a missing or extra core part, a leading zero, a non-numeric part,
    // an empty or leading-zero numeric pre-release, an empty build, an empty identifier, the empty
    // string, a sign, and trailing space.
    for (const auto* text : {"1.2", "1.2.0.1", "01.2.0", "1.2.x", "1.2.0-", "1.2.0-01", "1.2.0+", "1.2.0-a..b",
                             "", "-1.2.0", "1.2.0 "}) {
        const auto parsed = manifest::parse_semantic_version(text);
        ASSERT_FALSE(parsed) << text;
        // The error repeats the input verbatim after a fixed prefix.
        EXPECT_EQ(parsed.error(), std::string("versão semântica inválida: ") + text);
    }
}

}  // namespace
}  // namespace vistrel
