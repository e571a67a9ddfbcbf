#include <gtest/gtest.h>

#include <string>

#include "commands/settings/site_name.hpp"
#include "pages/embedded_page_table.hpp"
#include "pages/entry_contents.hpp"

namespace {

using vistrel::commands::fill_site_name;
using vistrel::commands::site_host_name;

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

TEST(FillSiteName, TheSettingsPageAsBuiltNamesTheSiteOnceFilled) {
    const auto* entry = vistrel::pages::embedded_page_table().find("/windows/config.html");
    ASSERT_NE(entry, nullptr);
    auto page = vistrel::pages::decompress_entry(*entry);
    ASSERT_TRUE(page) << page.error();
    const std::string filled = fill_site_name(std::string(page->begin(), page->end()), "vistrel.example");
    EXPECT_NE(filled.find(">vistrel.example</a>"), std::string::npos);
    EXPECT_EQ(filled.find(vistrel::commands::kSiteNamePlaceholder), std::string::npos);
}

}  // namespace
