/*
 * Tests filling the site name into page text, and serving the settings page through the
 * application context. fill_site_name is checked on literal strings. The fixture test writes a
 * deployment file into the test home folder, builds the context from the embedded page table and
 * the deployment site-name reader, then serves pages through the context's serve_page. It rewrites
 * the file between two loads to show the name is read at each request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "manifest/app_context.hpp"
#include "manifest/configured_policy.hpp"
#include "pages/embedded_page_table.hpp"
#include "pages/serve_page.hpp"
#include "pages/site_name.hpp"
#include "unit/config/settings_folder.hpp"
#include "uploader/site_host.hpp"

namespace {

using vistrel::manifest::build_app_context;
using vistrel::manifest::configured_policy;
using vistrel::pages::embedded_page_table;
using vistrel::pages::fill_site_name;
using vistrel::pages::kSiteNamePlaceholder;
using vistrel::pages::serve_page_request;
using vistrel::testing::write_bytes;

// Checks that every occurrence is replaced, and that the host is HTML-escaped for < > & " and '. A
// truncated placeholder must be left alone, and an empty host must leave empty text in its place.
TEST(FillSiteName, ReplacesEveryPlaceholderWithTheEscapedHost) {
    EXPECT_EQ(fill_site_name("<a>__HOST_SITE_NAME__</a><b title=\"__HOST_SITE_NAME__\">", "vistrel.example"),
              "<a>vistrel.example</a><b title=\"vistrel.example\">");
    EXPECT_EQ(fill_site_name("<a>__HOST_SITE_NAME__</a>", "<i>&\"'"), "<a>&lt;i&gt;&amp;&quot;&#39;</a>");
    EXPECT_EQ(fill_site_name("no placeholder __HOST_SITE_NAM", "x"), "no placeholder __HOST_SITE_NAM");
    EXPECT_EQ(fill_site_name("__HOST_SITE_NAME__", ""), "");
}

using ServedPage = vistrel::testing::SettingsFolderTest;

TEST_F(ServedPage, TheSettingsPageAsBuiltNamesTheDeploymentsSite) {
    write_bytes(home() / "com.vistrel.desktop" / "deployment.json",
                R"({"base_url":"https://share.vistrel.example:8443","upload_api_key":"k"})");
    // ASSERT stops the test on a failed build, so context is never dereferenced when it holds an
    // error.
    auto context = build_app_context(embedded_page_table(), vistrel::uploader::deployment_site_name);
    ASSERT_TRUE(context) << context.error();
    const auto& serve = context->serve_page;

    const auto page = serve("/windows/config.html");
    const std::string body(page.body.begin(), page.body.end());
    EXPECT_NE(body.find(">share.vistrel.example</a>"), std::string::npos);
    EXPECT_EQ(body.find(kSiteNamePlaceholder), std::string::npos);
    EXPECT_TRUE(std::ranges::any_of(page.headers, [](const auto& header) {
        return header.first == "Content-Security-Policy";
    })) << "the page keeps its policy";

    const auto script = serve("/host-api.js");
    EXPECT_EQ(script.body, serve_page_request(embedded_page_table(), configured_policy(), "/host-api.js").body)
        << "other entries are sent as they are";

    // The same serve function is used after the file changes, so the new host appearing shows the
    // context does not keep the old deployment.
    write_bytes(home() / "com.vistrel.desktop" / "deployment.json",
                R"({"base_url":"https://moved.example","upload_api_key":"k"})");
    const auto reloaded = serve("/windows/config.html");
    EXPECT_NE(std::string(reloaded.body.begin(), reloaded.body.end()).find(">moved.example</a>"), std::string::npos)
        << "the deployment is read again at each load";
}

}  // namespace
