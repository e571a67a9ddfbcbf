#include <gtest/gtest.h>

#include "support/test_platform.hpp"

using namespace vistrel;
using namespace vistrel::shell;
using vistrel::testing::TestApp;
using vistrel::testing::TestFacilities;

namespace {

std::string error_of(const Result<void>& result) { return result ? "ok" : result.error(); }

// A desktop without a tray, and an application that registers no plugin: the backend's other
// facilities are never adopted (and go away with the build).
struct BareDesktop {
    TestFacilities fx;
    AppHandle app = [this] {
        auto offered = vistrel::testing::test_platform_factory(fx);
        AppBuilder builder([offered]() -> Result<Platform> {
            auto platform = offered();
            if (platform) platform->tray.reset();
            return platform;
        });
        auto built = build_app(std::move(builder), AppContext{"Vistrel", "1.2.0", "com.vistrel.desktop", {}, {}, {}});
        return std::get<AppHandle>(std::move(built.value()));
    }();
};

}  // namespace

TEST(AbsentFacilities, StandInsDoNothingAndSayWhatIsMissingWhereTheCallerMustKnow) {
    BareDesktop desktop;
    const auto& app = desktop.app;
    const struct {
        const char* operation;
        std::string outcome;
        std::string expected;
    } cases[] = {
        {"create tray", error_of(app.tray().create_tray("main-tray", {}, "Vistrel", {}, {})),
         "bandeja do sistema indisponível"},
        {"tray tooltip", error_of(app.tray().set_tray_tooltip("main-tray", "x")), "bandeja do sistema indisponível"},
        {"tray menu", error_of(app.tray().set_tray_menu("main-tray", {})), "bandeja do sistema indisponível"},
        {"hotkey", error_of(app.hotkeys().register_global_shortcut({Shortcut::Ctrl, "S"}, {})),
         "atalhos globais indisponíveis"},
        {"notification", error_of(app.notifications().show_notification("Vistrel", "Imagem salva!")), "ok"},
        {"clipboard text", error_of(app.clipboard().write_text("x")), "Clipboard indisponível"},
        {"clipboard image", error_of(app.clipboard().write_image({1, 1, Bytes(4)})), "Clipboard indisponível"},
        {"open url", error_of(app.opener().open_url("https://example.com")), "abertura de endereços indisponível"},
        {"enable autostart", error_of(app.autostart().enable_autostart()), "ok"},
        {"disable autostart", error_of(app.autostart().disable_autostart()), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.outcome, c.expected) << c.operation;

    EXPECT_FALSE(app.tray().find_tray_by_id("main-tray"));
    EXPECT_FALSE(app.hotkeys().is_registered({Shortcut::Ctrl, "S"}));
    const auto dialog = app.dialogs().save_file_dialog("Salvar Screenshot", "a.png", {"Imagens PNG", {"png"}});
    ASSERT_FALSE(dialog);
    EXPECT_EQ(dialog.error(), "Diálogo de arquivos indisponível");
    const auto autostart = app.autostart().is_autostart_enabled();
    ASSERT_TRUE(autostart);
    EXPECT_FALSE(*autostart);
}

TEST(AbsentFacilities, RegisteredFacilitiesAreTheBackendsOwn) {
    TestApp t;
    EXPECT_EQ(&t.app().tray(), t.fx().tray);
    EXPECT_EQ(&t.app().hotkeys(), t.fx().hotkeys);
    EXPECT_EQ(&t.app().notifications(), t.fx().notifications);
    EXPECT_EQ(&t.app().clipboard(), t.fx().clipboard);
    EXPECT_EQ(&t.app().dialogs(), t.fx().dialogs);
    EXPECT_EQ(&t.app().opener(), t.fx().opener);
    EXPECT_EQ(&t.app().autostart(), t.fx().autostart);
}
