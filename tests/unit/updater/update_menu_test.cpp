/*
 * Checks install_update_menu in the updater layer, which takes version and link as separate
 * arguments, against the same outcomes as the tray layer's tests: do_update opens its own link
 * once per installed handler, non-web links never reach the opener, open failures are only logged,
 * shared entries reach both handlers, and a refused menu changes nothing.
 */
#include <gtest/gtest.h>

#include <thread>

#include "updater/update_menu.hpp"
#include "updater_fixture.hpp"

namespace vistrel::updater::test {
namespace {

// Logged under commands when a capture starts while one is under way; refusals counts exact
// matches of it.
constexpr const char* kCaptureRefused = "do_start_capture: já capturando, ignorado";

class UpdateMenu : public UpdaterFixture {
protected:
    void install(const std::string& link) { install_update_menu(app(), "1.3.0", link); }

    // Captures are counted from the screens the backend captured, read under its mutex.
    std::size_t captures() {
        std::lock_guard lock(t.fx().screens->mutex);
        return t.fx().screens->captured.size();
    }
    std::size_t refusals() {
        const auto messages = log.messages(vistrel::log::kCommands);
        return std::count(messages.begin(), messages.end(), kCaptureRefused);
    }
    std::size_t config_windows() {
        const auto created = t.fx().windows->created();
        return std::count(created.begin(), created.end(), "config");
    }
    // Waits for stray tasks to appear before checking that nothing more happened.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
};

TEST_F(UpdateMenu, DoUpdateOpensTheLinkOncePerUpdateHandler) {
    install("https://share.example/download");
    tray().click_menu("do_update");
    ASSERT_TRUE(TestApp::eventually([&] { return !opened().empty(); }));
    settle();
    EXPECT_EQ(opened(), std::vector<std::string>{"https://share.example/download"});

    install("https://share.example/other");
    tray().click_menu("do_update");
    ASSERT_TRUE(TestApp::eventually([&] { return opened().size() == 3; }));
    auto links = opened();
    // Only the entries after the first are sorted; the two handlers open in no fixed order.
    std::sort(links.begin() + 1, links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"https://share.example/download", "https://share.example/download",
                                               "https://share.example/other"}));
}

TEST_F(UpdateMenu, LinksThatAreNotWebPagesAreNeverHandedToTheOpener) {
    for (const char* link : {"", "file:///etc/passwd", "javascript:alert(1)", "x-scheme-handler://run", "/bin/sh"}) {
        // A fresh app per link, so no handler from an earlier link remains.
        TestApp other{[this](AppBuilder& b) { b.manage_state(state); }};
        ASSERT_TRUE(other.on_main([&] { return tray::create_tray(other.app()); }).ok());
        install_update_menu(other.app(), "1.3.0", link);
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
    // Runs the open task to its end; the failure is logged and no notification is shown.
    ASSERT_TRUE(vistrel::testing::run_task_to_end(app(), open_download_page(app(), "https://share.example/download")));
    EXPECT_TRUE(log.contains(log::Level::Error, log::kTray,
                             "open_download_page: falha ao abrir a página de download: no handler for the URL"));
    EXPECT_TRUE(t.fx().notifications->shown().empty());
}

TEST_F(UpdateMenu, CaptureReachesBothHandlersAndRunsOnce) {
    install("https://share.example/download");
    tray().click_menu("capture");
    // One capture and one refusal: the second handler finds the capture under way.
    ASSERT_TRUE(TestApp::eventually([&] { return captures() + refusals() == 2; }));
    EXPECT_EQ(captures(), 1u);
    EXPECT_EQ(refusals(), 1u);
}

TEST_F(UpdateMenu, ConfigReachesBothHandlersAndBuildsOneWindow) {
    install("https://share.example/download");
    tray().click_menu("config");
    EXPECT_EQ(config_windows(), 1u);
    EXPECT_TRUE(t.fx().windows->window("config"));
}

TEST_F(UpdateMenu, QuitReachesBothHandlersWithCodeZero) {
    install("https://share.example/download");
    tray().click_menu("quit");
    // Each of the two handlers requests exit with code 0.
    EXPECT_EQ(t.fx().loop->requested_exit_codes(), (std::vector<int>{0, 0}));
}

TEST_F(UpdateMenu, UnknownIdsAndCheckUpdateDoNothingInTheUpdateHandler) {
    // Only the update handler is installed here, so every effect would be its own.
    TestApp bare{[this](AppBuilder& b) { b.manage_state(state); }};
    // Ids the update handler must not act on, called with no first handler installed.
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
        tray().menu_failure = "menu could not be built";
    }
    install("https://share.example/download");
    EXPECT_EQ(log.messages(vistrel::log::kTray), std::vector<std::string>{"tray: falha ao criar menu de atualização"});
    EXPECT_TRUE(log.contains(vistrel::log::Level::Error, vistrel::log::kTray, "tray: falha ao criar menu de atualização"));
    // Six entries: the first menu from create_tray, left in place.
    EXPECT_EQ(menu().size(), 6u);
    EXPECT_EQ(tooltip(), "Vistrel");
    EXPECT_EQ(menu_handlers(), 1u);
}

}  // namespace
}  // namespace vistrel::updater::test
