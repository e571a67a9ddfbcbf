#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/desktop/notification_markup.hpp"

namespace {

using vistrel::shell::desktop::plain_text_body;

TEST(PlainTextBody, NothingInTheTextIsReadAsMarkup) {
    const struct {
        const char* name;
        std::string text;
        std::string body;
    } cases[] = {
        {"plain Portuguese", "Versão 1.3.0 disponível. Clique para baixar.",
         "Versão 1.3.0 disponível. Clique para baixar."},
        {"empty", "", ""},
        {"tags", "Versão <b>9</b><a href=\"https://x.invalid\">aqui</a>",
         "Versão &lt;b&gt;9&lt;/b&gt;&lt;a href=&quot;https://x.invalid&quot;&gt;aqui&lt;/a&gt;"},
        {"image tag", "<img src=\"file:///etc/passwd\"/>", "&lt;img src=&quot;file:///etc/passwd&quot;/&gt;"},
        {"entities stay text", "&amp; &lt; &#60; R&D", "&amp;amp; &amp;lt; &amp;#60; R&amp;D"},
        {"apostrophe", "it's", "it&apos;s"},
        {"control characters", "a\x01z\x1b", "a&#x1;z&#x1b;"},
        {"line breaks kept", "1\n2\t3", "1\n2\t3"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_text_body(c.text), c.body) << c.name;
}

}  // namespace
