#include <gtest/gtest.h>

#include "pages/request_path.hpp"

namespace vistrel {
namespace {

TEST(RequestPath, TableKeyForRequest) {
    struct Case {
        std::string request, key;
    } cases[] = {
        {"/windows/overlay.html", "/windows/overlay.html"},
        {"/windows/overlay.html/", "/windows/overlay.html"},
        {"/windows//", "/windows"},  // only one trailing "/" is removed; the empty component goes
        {"/", "/index.html"},
        {"", "/index.html"},
        {"windows/config.html", "/windows/config.html"},
        {"/windows%2Fconfig.html", "/windows/config.html"},
        {"//windows/./config.html", "/windows/config.html"},
        {"/a%20b", "/a b"},
        {"/%C3%A7%c3%A3o", "/\xC3\xA7\xC3\xA3o"},
    };
    for (const auto& c : cases) EXPECT_EQ(pages::table_key_for_request(c.request), c.key) << c.request;
}

TEST(RequestPath, PercentDecodingReplacesMalformedUtf8) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string text, decoded;
    } cases[] = {
        {"%41%62c", "Abc"},
        {"%FF", r},
        {"%E2%82", r},                     // cut short: one replacement for the whole prefix
        {"%E2%28%A1", r + "(" + r},        // a bad second byte ends the sequence before it
        {"%ED%A0%80", r + r + r},          // an encoded surrogate is no character
        {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
        {"%C0%AF", r + r},                 // overlong form of "/"
        {"%zz%4", "%zz%4"},                // not escapes
        {"\xC3", r},                       // raw bytes are read the same way
    };
    for (const auto& c : cases) EXPECT_EQ(pages::percent_decode_lossy(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace vistrel
