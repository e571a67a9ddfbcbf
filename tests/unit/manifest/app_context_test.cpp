#include <gtest/gtest.h>

#include "manifest/app_context.hpp"
#include "manifest/identity.hpp"
#include "manifest/protocols.hpp"
#include "pages/fixture_page_table.hpp"

namespace vistrel {
namespace {

TEST(AppContext, IsBuiltFromTheIdentityPolicyGrantAndPageTable) {
    const auto& table = pages::fixture_page_table();
    auto context = manifest::build_app_context(table);
    ASSERT_TRUE(context) << context.error();
    const auto& id = context->identity;
    EXPECT_EQ(id.product_name, "Vistrel");
    EXPECT_EQ(id.version_text, "1.2.0");
    EXPECT_EQ(id.version, (manifest::SemanticVersion{1, 2, 0, "", ""}));
    EXPECT_EQ(id.identifier, "com.vistrel.desktop");
    EXPECT_EQ(id.description, "Vistrel \u2014 captura, anota e compartilha screenshots");
    EXPECT_EQ(id.package_name, "vistrel");
    EXPECT_EQ(id.authors, "");
    EXPECT_EQ(pages::format_policy(context->policy),
              "default-src 'self' 'unsafe-inline' 'unsafe-eval'; "
              "img-src 'self' data: vistrel-asset: http://vistrel-asset.localhost; "
              "connect-src vistrel-ipc: http://vistrel-ipc.localhost");
    EXPECT_TRUE(context->grant.admits("window.close", "config", true));
    EXPECT_EQ(context->pages, &table);
    EXPECT_EQ(context->default_window_icon.size(), 16u * 16u * 4u);
}

TEST(Protocols, PagesLiveOnThePageScheme) {
    EXPECT_EQ(manifest::page_url("windows/config.html"), "vistrel://localhost/windows/config.html");
}

TEST(SemanticVersion, ParsesCoreWithOptionalPreReleaseAndBuild) {
    auto full = manifest::parse_semantic_version("10.0.3-beta.1+build.5");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(*full, (manifest::SemanticVersion{10, 0, 3, "beta.1", "build.5"}));
    for (const auto* text : {"1.2", "1.2.0.1", "01.2.0", "1.2.x", "1.2.0-", "1.2.0-01", "1.2.0+", "1.2.0-a..b",
                             "", "-1.2.0", "1.2.0 "}) {
        const auto parsed = manifest::parse_semantic_version(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error(), std::string("invalid semantic version: ") + text);
    }
}

}  // namespace
}  // namespace vistrel
