#include <gtest/gtest.h>

#include "uploader/site_host.hpp"

namespace {

using vistrel::uploader::site_host_name;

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

}  // namespace
