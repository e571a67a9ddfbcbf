/*
 * Checks the window that the tray's config entry opens: its options, that a second click reuses an
 * open window, that closing lets a new one be built with the same options, that an existing hidden
 * window is shown and focused, and that a failed build is only logged. Each test starts from
 * create_tray run on the main thread.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tray/config_window.hpp"
#include "tray/create_tray.hpp"
#include "tray_fixture.hpp"

namespace vistrel::tray::test {
namespace {

class ConfigWindow : public TrayFixture {
protected:
    void SetUp() override { ASSERT_TRUE(t.on_main([&] { return create_tray(app()); }).ok()); }

    // Counts "config" in the backend's creation record, which keeps closed windows too, so it
    // tells how many times the window was built.
    std::size_t created_count() {
        const auto created = windows().created();
        return std::count(created.begin(), created.end(), "config");
    }
};

TEST_F(ConfigWindow, IsAFixedSizeSettingsWindowOtherwiseAtTheDefaults) {
    tray().click_menu("config");
    auto window = windows().window("config");
    ASSERT_TRUE(window);
    const auto& o = window->options;
    // Compared with a default WindowOptions, so only page, size, title and the three disabled
    // buttons may differ.
    const WindowOptions defaults;
    EXPECT_EQ(o.page, "windows/config.html");
    EXPECT_EQ(o.inner_size, (std::pair<double, double>{380, 380}));
    EXPECT_EQ(o.title, "Configurações - Vistrel");
    EXPECT_FALSE(o.resizable);
    EXPECT_FALSE(o.minimizable);
    EXPECT_FALSE(o.maximizable);
    EXPECT_EQ(o.position, defaults.position);
    EXPECT_EQ(o.visible, defaults.visible);
    EXPECT_EQ(o.transparent, defaults.transparent);
    EXPECT_EQ(o.decorations, defaults.decorations);
    EXPECT_EQ(o.always_on_top, defaults.always_on_top);
    EXPECT_EQ(o.skip_taskbar, defaults.skip_taskbar);
    EXPECT_EQ(o.focused, defaults.focused);
    EXPECT_EQ(o.focusable, defaults.focusable);
    EXPECT_EQ(o.shadow, defaults.shadow);
}

TEST_F(ConfigWindow, TwiceGivesOneWindowAndAfterClosingANewOne) {
    tray().click_menu("config");
    tray().click_menu("config");
    EXPECT_EQ(created_count(), 1u);

    ASSERT_TRUE(windows().close_window("config").ok());
    tray().click_menu("config");
    EXPECT_EQ(created_count(), 2u);
    auto window = windows().window("config");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->options.inner_size, (std::pair<double, double>{380, 380}));
    EXPECT_EQ(window->options.title, "Configurações - Vistrel");
}

TEST_F(ConfigWindow, ExistingWindowIsShownAndFocusedNotRebuilt) {
    // Built unseen and unfocused before any click, so the click must change this window rather
    // than make another.
    auto hidden = new_window_builder("config", "windows/config.html")
                      .window_option_visible(false)
                      .window_option_focused(false)
                      .options();
    ASSERT_TRUE(windows().build_webview_window(hidden).ok());

    tray().click_menu("config");
    auto window = windows().window("config");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(window->focused);
    EXPECT_EQ(created_count(), 1u);
}

TEST_F(ConfigWindow, FailedBuildIsLogged) {
    {
        // fail_create is shared with the backend, so it is changed under its mutex.
        std::lock_guard lock(windows().mutex);
        windows().fail_create.insert("config");
    }
    // Called directly; the logged text is the prefix followed by the backend's own error.
    open_config_window(app());
    EXPECT_FALSE(windows().window("config"));
    EXPECT_TRUE(log.contains(log::Level::Error, log::kTray,
                             "tray: falha ao abrir as configurações: cannot create window config"));
}

}  // namespace
}  // namespace vistrel::tray::test
