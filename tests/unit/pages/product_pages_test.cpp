#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "manifest/configured_policy.hpp"
#include "pages/embedded_page_table.hpp"
#include "pages/entry_contents.hpp"
#include "pages/serve_page.hpp"
#include "served_page_helpers.hpp"

namespace vistrel {
namespace {

// Whatever the product's page tree holds today: every entry unpacks, and every page is served
// with one fresh nonce per style element, each named by its policy.
TEST(ProductPages, EveryEntryUnpacksAndEveryPageCarriesItsNonces) {
    const auto& table = pages::embedded_page_table();
    if (table.entries.empty()) GTEST_SKIP() << "the page tree is empty";
    EXPECT_EQ(table.window_icon.empty(), table.find("/assets/icon.png") == nullptr);
    for (const auto& entry : table.entries) {
        auto plain = pages::decompress_entry(entry);
        ASSERT_TRUE(plain) << plain.error();
        if (!entry.path.ends_with(".html")) continue;
        const auto response = pages::serve_page_request(table, manifest::configured_policy(), entry.path);
        const auto policy = testing::header_of(response, pages::kPolicyHeader);
        ASSERT_TRUE(policy) << entry.path;
        const auto nonces = testing::body_nonces(response);
        auto directives = testing::policy_directives(*policy);
        if (nonces.empty()) {
            EXPECT_FALSE(directives.contains("style-src")) << entry.path;
        } else {
            std::vector<std::string> expected{"'self'"};
            for (const auto& nonce : nonces) expected.push_back("'nonce-" + nonce + "'");
            EXPECT_EQ(directives["style-src"], expected) << entry.path;
        }
        EXPECT_EQ(testing::body_text(response).find(pages::kStyleNoncePlaceholder), std::string::npos) << entry.path;
    }
}

// The served policies admit no style attribute: one in a page's markup would be refused.
TEST(ProductPages, NoPageMarkupCarriesAStyleAttribute) {
    const auto& table = pages::embedded_page_table();
    if (table.entries.empty()) GTEST_SKIP() << "the page tree is empty";
    const std::regex style_attribute(R"(<[a-zA-Z][^>]*\sstyle\s*=)");
    for (const auto& entry : table.entries) {
        if (!entry.path.ends_with(".html")) continue;
        const auto plain = pages::decompress_entry(entry);
        ASSERT_TRUE(plain) << plain.error();
        const std::string text(plain->begin(), plain->end());
        std::smatch found;
        EXPECT_FALSE(std::regex_search(text, found, style_attribute)) << entry.path << ": " << found.str();
    }
}

}  // namespace
}  // namespace vistrel
