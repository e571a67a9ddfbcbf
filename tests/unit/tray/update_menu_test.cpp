/*
 * Checks install_update_menu in the tray layer: it swaps in a menu headed by a do_update entry and
 * a new tooltip while adding a handler beside the existing ones, so entries shared by both menus
 * reach every handler. Also checked are opening the download link, refusing non-web links, logging
 * failures, and an update check from the first menu that installs the menu end to end through a
 * local sharing service.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/run_task.hpp"
#include "support/sharing_service_process.hpp"
#include "tray/create_tray.hpp"
#include "tray/update_menu.hpp"
#include "tray_fixture.hpp"

namespace vistrel::tray::test {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

const Items kFirstMenu{{"capture", "Capturar Tela"}, {"", ""}, {"config", "Configurações"},
                       {"check_update", "Procurar atualizações"}, {"", ""}, {"quit", "Sair"}};

// Update menu layout: do_update first, no check_update entry, and a separator between each
// remaining entry.
Items update_menu_items(const std::string& version) {
    return {{"do_update", "Atualizar para v" + version}, {"", ""}, {"capture", "Capturar Tela"}, {"", ""},
            {"config", "Configurações"}, {"", ""}, {"quit", "Sair"}};
}

class UpdateMenu : public TrayFixture {
protected:
    void SetUp() override { ASSERT_TRUE(t.on_main([&] { return create_tray(app()); }).ok()); }

    void install(const std::string& link, const std::string& version = "1.3.0") {
        install_update_menu(app(), {version, link});
    }

    // Menu, tooltip and handler count are read under the tray mutex, since a check's task can
    // change them from another thread.
    Items menu() {
        std::lock_guard lock(tray().mutex);
        Items out;
        for (const auto& item : tray().menu) out.emplace_back(item.id, item.text);
        return out;
    }
    std::string tooltip() {
        std::lock_guard lock(tray().mutex);
        return tray().tooltip;
    }
    std::size_t menu_handlers() {
        std::lock_guard lock(tray().mutex);
        return tray().menu_handlers.size();
    }
    std::vector<std::string> opened() {
        std::lock_guard lock(t.fx().opener->mutex);
        return t.fx().opener->opened;
    }
    std::size_t config_windows() {
        const auto created = windows().created();
        return std::count(created.begin(), created.end(), "config");
    }
};

TEST_F(UpdateMenu, ReplacesTheMenuAndTooltipAndAddsAHandlerBesideTheFirst) {
    // The version text is copied as is, suffix included, into both the entry and the tooltip.
    install("https://share.example/download", "1.3.0-beta");
    EXPECT_EQ(menu(), update_menu_items("1.3.0-beta"));
    EXPECT_EQ(tooltip(), "Vistrel \u2014 Atualização v1.3.0-beta disponível!");
    EXPECT_EQ(menu_handlers(), 2u);
}

TEST_F(UpdateMenu, VersionWithALeadingLetterShowsItTwiceInTheEntry) {
    install("https://share.example/download", "v1.3.0");
    // The entry puts its own v before the version, so a version already starting with v shows two.
    EXPECT_EQ(menu().front().second, "Atualizar para vv1.3.0");
}

TEST_F(UpdateMenu, EachInstallationAddsItsOwnHandlerAndTheLastMenuWins) {
    install("https://share.example/download", "1.3.0");
    install("https://share.example/download", "1.4.0");
    EXPECT_EQ(menu(), update_menu_items("1.4.0"));
    // Each install adds a handler and none is removed: the first handler plus two gives 3.
    EXPECT_EQ(menu_handlers(), 3u);
}

TEST_F(UpdateMenu, WithoutATrayIconNothingChanges) {
    // No create_tray here, so there is no tray icon; the install changes nothing and logs nothing.
    TestApp bare{[this](AppBuilder& b) { b.manage_state(state); }};
    install_update_menu(bare.app(), {"1.3.0", "https://share.example/download"});
    std::lock_guard lock(bare.fx().tray->mutex);
    EXPECT_TRUE(bare.fx().tray->menu_handlers.empty());
    EXPECT_TRUE(log.messages(vistrel::log::kTray).empty());
}

// The first menu's "Procurar atualizações" reaches the service, and the newer version it
// reports becomes the update menu.
TEST_F(UpdateMenu, CheckAskedForFromTheFirstMenuInstallsIt) {
    vistrel::testing::SharingService service;
    // Points the deployment at the local service so the check reaches it.
    home.point_deployment_at(service.http_url());
    service.set_answer({"GET", "/api/version", 200, R"({"version":"1.3.0"})"});
    tray().click_menu("check_update");
    // The install happens in the check's task, so the second handler is awaited.
    ASSERT_TRUE(TestApp::eventually([&] { return menu_handlers() == 2; }));
    EXPECT_EQ(menu(), update_menu_items("1.3.0"));
    tray().click_menu("do_update");
    ASSERT_TRUE(TestApp::eventually([&] { return !opened().empty(); }));
    // The answer has no download_url, so the link is the service address plus /download.
    EXPECT_EQ(opened(), std::vector<std::string>{service.http_url() + "/download"});
}

TEST_F(UpdateMenu, DoUpdateOpensTheLinkOncePerUpdateHandler) {
    install("https://share.example/download");
    tray().click_menu("do_update");
    ASSERT_TRUE(TestApp::eventually([&] { return !opened().empty(); }));
    settle();
    EXPECT_EQ(opened(), std::vector<std::string>{"https://share.example/download"});

    install("https://share.example/other");
    tray().click_menu("do_update");
    // Two update handlers now exist, each opening its own link: one more download plus other, 3 in
    // all.
    ASSERT_TRUE(TestApp::eventually([&] { return opened().size() == 3; }));
    auto links = opened();
    // The two handlers open in no fixed order, so only the entries after the first are sorted.
    std::sort(links.begin() + 1, links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"https://share.example/download", "https://share.example/download",
                                               "https://share.example/other"}));
}

TEST_F(UpdateMenu, LinksThatAreNotWebPagesAreNeverHandedToTheOpener) {
    for (const char* link : {"", "file:///etc/passwd", "javascript:alert(1)", "x-scheme-handler://run", "/bin/sh"}) {
        // A fresh app for each link, so no handler left from an earlier link can open anything.
        TestApp other{[this](AppBuilder& b) { b.manage_state(state); }};
        ASSERT_TRUE(other.on_main([&] { return create_tray(other.app()); }).ok());
        install_update_menu(other.app(), {"1.3.0", link});
        other.fx().tray->click_menu("do_update");
        settle();
        std::lock_guard lock(other.fx().opener->mutex);
        EXPECT_TRUE(other.fx().opener->opened.empty()) << link;
    }
}

TEST_F(UpdateMenu, FailureToOpenIsLoggedOnly) {
    {
        std::lock_guard lock(t.fx().opener->mutex);
        t.fx().opener->fail = true;
    }
    // open_download_page is run to its end directly; the failure goes to the log and no
    // notification is shown.
    ASSERT_TRUE(vistrel::testing::run_task_to_end(app(), open_download_page(app(), "https://share.example/download")));
    EXPECT_TRUE(log.contains(log::Level::Error, log::kTray,
                             "open_download_page: falha ao abrir a página de download: no handler for the URL"));
    EXPECT_TRUE(t.fx().notifications->shown().empty());
}

TEST_F(UpdateMenu, CaptureReachesBothHandlersAndRunsOnce) {
    install("https://share.example/download");
    tray().click_menu("capture");
    // Both handlers start a capture; the one that finds a capture under way is refused.
    ASSERT_TRUE(TestApp::eventually([&] { return captures() + refusals() == 2; }));
    EXPECT_EQ(captures(), 1u);
    EXPECT_EQ(refusals(), 1u);
}

TEST_F(UpdateMenu, ConfigReachesBothHandlersAndBuildsOneWindow) {
    install("https://share.example/download");
    tray().click_menu("config");
    // Both handlers handle config, yet one window is built since the second finds it open.
    EXPECT_EQ(config_windows(), 1u);
    EXPECT_TRUE(t.fx().windows->window("config"));
}

TEST_F(UpdateMenu, QuitReachesBothHandlersWithCodeZero) {
    install("https://share.example/download");
    tray().click_menu("quit");
    // Each handler requests exit, so code 0 is requested twice.
    EXPECT_EQ(t.fx().loop->requested_exit_codes(), (std::vector<int>{0, 0}));
}

TEST_F(UpdateMenu, UnknownIdsAndCheckUpdateDoNothingInTheUpdateHandler) {
    // Only the update handler is installed here, so every effect would be its own.
    TestApp bare{[this](AppBuilder& b) { b.manage_state(state); }};
    // Called directly with check_update and near misses of do_update; none of them is acted on.
    for (const char* id : {"check_update", "Do_update", "do_update ", ""})
        on_update_menu_event("https://share.example/download", bare.app(), id);
    settle();
    std::lock_guard lock(bare.fx().opener->mutex);
    EXPECT_TRUE(bare.fx().opener->opened.empty());
    EXPECT_TRUE(bare.fx().notifications->shown().empty());
    EXPECT_TRUE(bare.fx().windows->created().empty());
    EXPECT_TRUE(bare.fx().loop->requested_exit_codes().empty());
    std::lock_guard screens(bare.fx().screens->mutex);
    EXPECT_TRUE(bare.fx().screens->captured.empty());
}

TEST_F(UpdateMenu, MenuTheTrayRefusesIsLoggedAndChangesNothing) {
    {
        std::lock_guard lock(tray().mutex);
        // menu_failure makes the tray refuse the new menu; the install logs once and keeps the
        // menu, tooltip and handler count.
        tray().menu_failure = "menu could not be built";
    }
    install("https://share.example/download");
    EXPECT_EQ(log.messages(vistrel::log::kTray), std::vector<std::string>{"tray: falha ao criar menu de atualização"});
    EXPECT_TRUE(log.contains(vistrel::log::Level::Error, vistrel::log::kTray, "tray: falha ao criar menu de atualização"));
    EXPECT_EQ(menu(), kFirstMenu);
    EXPECT_EQ(tooltip(), "Vistrel");
    EXPECT_EQ(menu_handlers(), 1u);
}

}  // namespace
}  // namespace vistrel::tray::test
