#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "uploader/share_link.hpp"
#include "uploader/upload_response.hpp"

using vistrel::uploader::share_link;
using vistrel::uploader::upload_command_result;
using vistrel::uploader::UploadResponse;

namespace {

const std::optional<std::string> kNone;

TEST(ShareLink, AgentModeUsesTheDirectAddressOnlyWhenItIsWhole) {
    const struct {
        bool agent_mode;
        UploadResponse response;
        std::string link;
    } cases[] = {
        {false, {"U", "R", "E", kNone}, "U"},
        {true, {"U", "R", "E", kNone}, "R.E"},
        {true, {"U", kNone, "E", kNone}, "U"},
        {true, {"U", "R", kNone, kNone}, "U"},
        {true, {"U", "R", "", kNone}, "R."},
        {false, {"U", kNone, kNone, "ignored when url is there"}, "U"},
    };
    for (const auto& c : cases) {
        const auto link = share_link(c.response, c.agent_mode);
        ASSERT_TRUE(link.ok()) << link.error();
        EXPECT_EQ(*link, c.link);
    }
}

TEST(ShareLink, AnswerWithoutUrlFailsWithTheServiceErrorOrUploadFalhou) {
    EXPECT_EQ(share_link({kNone, kNone, kNone, "cota excedida"}, false).error(), "cota excedida");
    EXPECT_EQ(share_link({kNone, kNone, kNone, kNone}, false).error(), "Upload falhou");
    EXPECT_EQ(share_link({kNone, "R", "E", kNone}, true).error(), "Upload falhou");
}

TEST(UploadCommandResult, MembersByNameWithNullForAbsent) {
    EXPECT_EQ(upload_command_result({"U", "R", "E", "x"}).dump(), R"({"ext":"E","raw_url":"R","url":"U"})");
    EXPECT_EQ(upload_command_result({"U", kNone, kNone, kNone}).dump(), R"({"ext":null,"raw_url":null,"url":"U"})");
}

}  // namespace
