/*
 * Checks the update check against a local sharing service: the request it sends, the note shown
 * for each outcome, and what it reports when a newer version is found. check(true) is a check the
 * user asked for and check(false) one they didn't; only a newer version is announced without being
 * asked, and only it is reported.
 */
#include <gtest/gtest.h>

#include "updater_fixture.hpp"

namespace vistrel::updater::test {
namespace {

const std::pair<std::string, std::string> kNoConnection{"Vistrel",
                                                        "Sem conexão \u2014 não foi possível verificar atualizações."};
const std::pair<std::string, std::string> kUnreadable{"Vistrel", "Não foi possível verificar atualizações."};
// Both an equal and an older answer give this note naming v1.2.0.
const std::pair<std::string, std::string> kUpToDate{"Vistrel", "Você já está na versão mais recente (v1.2.0)."};

std::pair<std::string, std::string> update_note(const std::string& version) {
    return {"Vistrel \u2014 Atualização disponível!", "Versão " + version + " disponível. Clique para baixar."};
}

class CheckForUpdate : public UpdaterFixture {};

TEST_F(CheckForUpdate, AsksTheServiceWithAPlainGet) {
    check(true);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].line(), "http GET /api/version HTTP/1.1");
    EXPECT_EQ(requests[0].header_values("accept"), std::vector<std::string>{"*/*"});
    EXPECT_TRUE(requests[0].header_values("user-agent").empty());
    EXPECT_TRUE(requests[0].header_values("x-api-key").empty());
}

TEST_F(CheckForUpdate, OutcomesThatAreShownOnlyWhenTheUserAsked) {
    static constexpr const char* kJson = "application/json";
    // Unreadable answers include an HTML 404, a missing, repeated or non-string version, a body
    // cut short, one that never ends, and a valid version padded with 1<<20 spaces past the limit.
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::pair<std::string, std::string> note;
    } cases[] = {
        {"up to date", [this] { answer_version(R"({"version":"1.2.0"})"); }, kUpToDate},
        {"older", [this] { answer_version(R"({"version":"1.1.99"})"); }, kUpToDate},
        {"html 404", [this] { answer_version("<html>404</html>", 404, "text/html"); }, kUnreadable},
        {"no version", [this] { answer_version(R"({"download_url":"https://x"})"); }, kUnreadable},
        {"repeated", [this] { answer_version(R"({"version":"9","version":"9"})"); }, kUnreadable},
        {"wrong type", [this] { answer_version(R"({"version":9})"); }, kUnreadable},
        {"body cut short", [this] { answer_version(R"({"version":"9.0.0"})", 200, kJson, "truncate"); }, kUnreadable},
        // A newer version, then more: read to the end, these would announce it.
        {"answer without end", [this] { answer_version(R"({"version":"9.0.0"} )", 200, kJson, "endless"); },
         kUnreadable},
        {"answer past the limit", [this] { answer_version(R"({"version":"9.0.0"})" + std::string(1 << 20, ' ')); },
         kUnreadable},
        {"connection dropped", [this] { answer_version("", 200, kJson, "close"); }, kNoConnection},
        {"nothing listening", [this] { home.point_deployment_at("http://127.0.0.1:1"); },
         kNoConnection},
        {"no deployment file",
         [this] { std::filesystem::remove(home.app_folder() / "deployment.json"); }, kNoConnection},
    };
    // Notes pile up across cases, so each is compared with the count before it; the service is
    // reset and the deployment restored first so one case's arrangement doesn't reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.reset();
        home.point_deployment_at(service.http_url());
        c.arrange();
        const auto before = notifications().size();
        check(false);
        // Without the user asking, these outcomes show no note.
        EXPECT_EQ(notifications().size(), before);
        check(true);
        ASSERT_EQ(notifications().size(), before + 1);
        EXPECT_EQ(notifications().back(), c.note);
        EXPECT_TRUE(reports().empty());
    }
}

TEST_F(CheckForUpdate, NewerVersionIsAnnouncedThenReportedEitherWay) {
    answer_version(R"({"version":"1.3.0-beta"})");
    check(false);
    check(true);
    // A newer version is announced whether or not the user asked.
    EXPECT_EQ(notifications(), (Notes{update_note("1.3.0-beta"), update_note("1.3.0-beta")}));
    const auto link = service.http_url() + "/download";
    // Each check reports version, link and a third value that goes 1 then 2 across the two checks.
    EXPECT_EQ(reports(), (std::vector<Report>{{"1.3.0-beta", link, 1}, {"1.3.0-beta", link, 2}}));
}

TEST_F(CheckForUpdate, ReportsTheAnswersOwnDownloadLinkEvenEmpty) {
    answer_version(R"({"version":"2.0.0","download_url":"https://cdn.example/Vistrel-2.0.0.deb"})");
    check(false);
    // An empty download_url is reported as empty, not replaced by the service's /download link.
    answer_version(R"({"version":"2.0.0","download_url":""})");
    check(false);
    EXPECT_EQ(reports(), (std::vector<Report>{{"2.0.0", "https://cdn.example/Vistrel-2.0.0.deb", 1},
                                              {"2.0.0", "", 2}}));
}

TEST_F(CheckForUpdate, StatusIsNotLookedAtWhenTheBodyIsAVersionInfo) {
    // A valid version body is used whatever the HTTP status; with 500 and version 2 the update is
    // still announced.
    for (long status : {404L, 500L}) {
        answer_version(R"({"version":"1.2.0"})", status);
        check(true);
        EXPECT_EQ(notifications().back(), kUpToDate) << status;
    }
    answer_version(R"({"version":"2"})", 500);
    check(false);
    EXPECT_EQ(notifications().back(), update_note("2"));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports().front().version, "2");
}

TEST_F(CheckForUpdate, VersionIsReportedAsTheServiceWroteIt) {
    answer_version(R"({"version":"v1.3.0"})");
    check(false);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports().front().version, "v1.3.0");
}

}  // namespace
}  // namespace vistrel::updater::test
