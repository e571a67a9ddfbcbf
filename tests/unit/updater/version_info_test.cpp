#include <gtest/gtest.h>

#include "updater/download_link.hpp"
#include "updater/version_info.hpp"

namespace vistrel::updater {
namespace {

TEST(ReadVersionInfo, ReadsTheObjectAndTheTwoElementArray) {
    const struct {
        const char* body;
        std::string version;
        std::optional<std::string> download_url;
    } cases[] = {
        {R"({"version":"1.3.0"})", "1.3.0", std::nullopt},
        {R"({"version":"1.3.0","download_url":null})", "1.3.0", std::nullopt},
        {R"({"download_url":"https://d.example/x","version":"2"})", "2", "https://d.example/x"},
        {R"({"version":"1.3.0","notes":[1,2],"notes":{}})", "1.3.0", std::nullopt},
        {R"(["1.4.0","https://d.example/y"])", "1.4.0", "https://d.example/y"},
        {R"(["1.4.0",null])", "1.4.0", std::nullopt},
        {R"({"version":"","download_url":""})", "", ""},
    };
    for (const auto& c : cases) {
        auto info = read_version_info(c.body);
        ASSERT_TRUE(info.ok()) << c.body << ": " << info.error();
        EXPECT_EQ(info->version, c.version) << c.body;
        EXPECT_EQ(info->download_url, c.download_url) << c.body;
    }
}

TEST(ReadVersionInfo, RefusesWhatIsNotAVersionInfo) {
    for (const char* body : {
             "",
             "<html><body>404</body></html>",
             R"({})",
             R"({"download_url":"https://d.example"})",
             R"({"version":null})",
             R"({"version":130})",
             R"({"version":"1.3.0","version":"1.3.0"})",
             R"({"version":"1.3.0","download_url":7})",
             R"(["1.3.0"])",
             R"(["1.3.0",null,"x"])",
             R"("1.3.0")",
             R"({"version":"1.3.0"} x)",
         })
        EXPECT_FALSE(read_version_info(body).ok()) << body;
}

TEST(ReadVersionInfo, RefusesANulByteAfterTheAnswer) {
    for (const std::string& body : {std::string("{\"version\":\"9.0.0\"}\0", 20),
                                    std::string("[\"9.0.0\",null]\n\0garbage", 23)}) {
        const auto info = read_version_info(body);
        ASSERT_FALSE(info.ok()) << "read version " << info->version;
        EXPECT_EQ(info.error().rfind("unexpected NUL byte at offset ", 0), 0u) << info.error();
    }
}

TEST(DownloadLink, IsTheAnswersLinkUnchangedElseTheServiceDownloadPage) {
    const std::string base = "https://share.example";
    EXPECT_EQ(download_link({"1.3.0", std::nullopt}, base), "https://share.example/download");
    EXPECT_EQ(download_link({"1.3.0", ""}, base), "");
    EXPECT_EQ(download_link({"1.3.0", "https://cdn.example/Vistrel-1.3.0.deb"}, base),
              "https://cdn.example/Vistrel-1.3.0.deb");
    EXPECT_EQ(download_link({"1.3.0", "file:///etc/passwd"}, base), "file:///etc/passwd");
}

TEST(IsWebLink, OnlyHttpAndHttpsAddressesAreOpened) {
    for (const char* link : {"https://d.example/x", "http://d.example", "HTTPS://D.EXAMPLE/", "Http://x"})
        EXPECT_TRUE(is_web_link(link)) << link;
    for (const char* link : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://d.example/x", "https:d.example",
                             "smb://host/share", "/usr/bin/xterm", "d.example/download", " https://d.example",
                             "httpsx://d.example", "vistrel://update"})
        EXPECT_FALSE(is_web_link(link)) << link;
}

}  // namespace
}  // namespace vistrel::updater
