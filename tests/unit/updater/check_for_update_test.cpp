#include <gtest/gtest.h>

#include "updater_fixture.hpp"

namespace vistrel::updater::test {
namespace {

const std::pair<std::string, std::string> kNoConnection{"Vistrel",
                                                        "Sem conexão \u2014 não foi possível verificar atualizações."};
const std::pair<std::string, std::string> kUnreadable{"Vistrel", "Não foi possível verificar atualizações."};
const std::pair<std::string, std::string> kUpToDate{"Vistrel", "Você já está na versão mais recente (v1.2.0)."};

std::pair<std::string, std::string> update_note(const std::string& version) {
    return {"Vistrel \u2014 Atualização disponível!", "Versão " + version + " disponível. Clique para baixar."};
}

std::vector<std::pair<std::string, std::string>> items(const std::vector<TrayMenuItem>& menu) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& item : menu) out.emplace_back(item.id, item.text);
    return out;
}

class CheckForUpdate : public UpdaterFixture {
protected:
    // The first menu, tooltip and handler, as create_tray left them.
    void expect_tray_untouched() {
        EXPECT_EQ(menu().size(), 6u);
        EXPECT_EQ(tooltip(), "Vistrel");
        EXPECT_EQ(menu_handlers(), 1u);
    }
};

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
        {"body cut short",
         [this] {
             ServiceAnswer answer{"GET", "/api/version", 200, R"({"version":"9.0.0"})"};
             answer.action = "truncate";
             service.set_answer(answer);
         },
         kUnreadable},
        {"connection dropped",
         [this] {
             ServiceAnswer answer{"GET", "/api/version"};
             answer.action = "close";
             service.set_answer(answer);
         },
         kNoConnection},
        {"nothing listening", [this] { home.point_deployment_at("http://127.0.0.1:1"); },
         kNoConnection},
        {"no deployment file",
         [this] { std::filesystem::remove(home.app_folder() / "deployment.json"); }, kNoConnection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.reset();
        home.point_deployment_at(service.http_url());
        c.arrange();
        const auto before = notifications().size();
        check(false);
        EXPECT_EQ(notifications().size(), before);
        check(true);
        ASSERT_EQ(notifications().size(), before + 1);
        EXPECT_EQ(notifications().back(), c.note);
        expect_tray_untouched();
    }
}

TEST_F(CheckForUpdate, NewerVersionIsAnnouncedAndInstallsTheUpdateMenuEitherWay) {
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual);
        TestApp other{[this](AppBuilder& b) { b.manage_state(state); }};
        ASSERT_TRUE(other.on_main([&] { return tray::create_tray(other.app()); }).ok());
        answer_version(R"({"version":"1.3.0-beta"})");
        ASSERT_TRUE(vistrel::testing::run_task_to_end(other.app(), check_for_update(other.app(), manual)));

        auto& tray = *other.fx().tray;
        std::lock_guard lock(tray.mutex);
        EXPECT_EQ(other.fx().notifications->shown(), (Notes{update_note("1.3.0-beta")}));
        EXPECT_EQ(items(tray.menu), (std::vector<std::pair<std::string, std::string>>{
                                        {"do_update", "Atualizar para v1.3.0-beta"},
                                        {"", ""},
                                        {"capture", "Capturar Tela"},
                                        {"", ""},
                                        {"config", "Configurações"},
                                        {"", ""},
                                        {"quit", "Sair"}}));
        EXPECT_EQ(tray.tooltip, "Vistrel \u2014 Atualização v1.3.0-beta disponível!");
        EXPECT_EQ(tray.menu_handlers.size(), 2u);
    }
}

TEST_F(CheckForUpdate, StatusIsNotLookedAtWhenTheBodyIsAVersionInfo) {
    for (long status : {404L, 500L}) {
        answer_version(R"({"version":"1.2.0"})", status);
        check(true);
        EXPECT_EQ(notifications().back(), kUpToDate) << status;
    }
    answer_version(R"({"version":"2"})", 500);
    check(false);
    EXPECT_EQ(notifications().back(), update_note("2"));
    EXPECT_EQ(menu().front().text, "Atualizar para v2");
}

TEST_F(CheckForUpdate, VersionWithALeadingLetterShowsItTwiceInTheEntry) {
    answer_version(R"({"version":"v1.3.0"})");
    check(false);
    EXPECT_EQ(menu().front().text, "Atualizar para vv1.3.0");
}

TEST_F(CheckForUpdate, EachCheckThatFindsANewerVersionAddsItsOwnHandler) {
    answer_version(R"({"version":"1.3.0"})");
    check(false);
    answer_version(R"({"version":"1.4.0"})");
    check(true);
    EXPECT_EQ(menu().front().text, "Atualizar para v1.4.0");
    EXPECT_EQ(menu_handlers(), 3u);
    EXPECT_EQ(notifications(), (Notes{update_note("1.3.0"), update_note("1.4.0")}));
}

TEST_F(CheckForUpdate, NewerVersionWithoutATrayIconStillNotifies) {
    TestApp bare{[this](AppBuilder& b) { b.manage_state(state); }};
    answer_version(R"({"version":"1.3.0"})");
    ASSERT_TRUE(vistrel::testing::run_task_to_end(bare.app(), check_for_update(bare.app(), false)));
    auto& tray = *bare.fx().tray;
    std::lock_guard lock(tray.mutex);
    EXPECT_EQ(bare.fx().notifications->shown(), (Notes{update_note("1.3.0")}));
    EXPECT_TRUE(tray.menu_handlers.empty());
    EXPECT_TRUE(log.messages(vistrel::log::kTray).empty());
}

}  // namespace
}  // namespace vistrel::updater::test
