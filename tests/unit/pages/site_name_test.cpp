#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "commands/settings/site_name.hpp"
#include "manifest/app_context.hpp"
#include "pages/embedded_page_table.hpp"
#include "unit/config/settings_folder.hpp"

namespace {

using vistrel::commands::fill_site_name;
using vistrel::commands::serving_site_name;
using vistrel::commands::site_host_name;
using vistrel::testing::write_bytes;

TEST(SiteHostName, IsTheHostOfTheBaseAddress) {
    struct Case {
        const char* url;
        const char* host;
    };
    for (const Case& c : {
             Case{"https://vistrel.example", "vistrel.example"},
             Case{"https://Vistrel.Example:8443/base/", "Vistrel.Example"},
             Case{"https://user:secret@share.example", "share.example"},
             Case{"http://127.0.0.1:5000", "127.0.0.1"},
             Case{"http://[::1]:5000", "[::1]"},
             Case{"", ""},
             Case{"vistrel.example", ""},
             Case{"https://", ""},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(site_host_name(c.url), c.host);
    }
}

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
    auto context = vistrel::manifest::build_app_context(vistrel::pages::embedded_page_table());
    ASSERT_TRUE(context) << context.error();
    const auto serve = serving_site_name(context->serve_page);

    const auto page = serve("/windows/config.html");
    const std::string body(page.body.begin(), page.body.end());
    EXPECT_NE(body.find(">share.vistrel.example</a>"), std::string::npos);
    EXPECT_EQ(body.find(vistrel::commands::kSiteNamePlaceholder), std::string::npos);
    EXPECT_TRUE(std::ranges::any_of(page.headers, [](const auto& header) {
        return header.first == "Content-Security-Policy";
    })) << "the page keeps its policy";

    const auto script = serve("/host-api.js");
    EXPECT_EQ(script.body, context->serve_page("/host-api.js").body);
}

}  // namespace
