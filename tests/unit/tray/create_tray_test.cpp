/*
 * Checks create_tray on the test backend: the tray's id, tooltip and first menu, the icon decoded
 * from the built-in PNG, the fallback for bytes that don't decode, the error returned when the
 * tray can't be built, and which icon clicks start a capture. Capture starts are counted as
 * captures plus refusals, since a start during a running capture is refused and logged.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "image/image_decoder.hpp"
#include "tray/create_tray.hpp"
#include "tray/tray_icon_image.hpp"
#include "tray_fixture.hpp"

namespace vistrel::tray::test {
namespace {

// Reads the PNG at the path given at build time; if it can't be opened the vector is empty and the
// decode assertion below fails.
std::vector<std::uint8_t> tray_png_file() {
    std::ifstream in(VISTREL_TRAY_PNG_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CreateTray : public TrayFixture {};

TEST_F(CreateTray, RegistersMainTrayWithItsTooltipAndFirstMenu) {
    ASSERT_TRUE(t.on_main([&] { return create_tray(app()); }).ok());

    std::lock_guard lock(tray().mutex);
    EXPECT_EQ(tray().id, "main-tray");
    EXPECT_EQ(tray().tooltip, "Vistrel");
    // Separators appear as entries with an empty id and empty text.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"capture", "Capturar Tela"}, {"", ""}, {"config", "Configurações"},
        {"check_update", "Procurar atualizações"}, {"", ""}, {"quit", "Sair"}};
    ASSERT_EQ(tray().menu.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tray().menu[i].id, expected[i].first) << "entry " << i;
        EXPECT_EQ(tray().menu[i].text, expected[i].second) << "entry " << i;
    }
    // One menu handler and an icon handler; installing the update menu later adds handlers beside
    // this one.
    EXPECT_EQ(tray().menu_handlers.size(), 1u);
    EXPECT_TRUE(tray().on_icon);
}

TEST_F(CreateTray, IconIsTheBuiltInPngAsRgba) {
    ASSERT_TRUE(t.on_main([&] { return create_tray(app()); }).ok());
    auto expected = image::decode_image(tray_png_file());
    ASSERT_TRUE(expected.ok()) << expected.error();

    std::lock_guard lock(tray().mutex);
    EXPECT_EQ(tray().icon.width, 32u);
    EXPECT_EQ(tray().icon.height, 32u);
    const auto pixels = expected->pixels();
    EXPECT_EQ(tray().icon.bytes, std::vector<std::uint8_t>(pixels.begin(), pixels.end()));
    // A good icon leaves no tray log message.
    EXPECT_TRUE(log.messages(vistrel::log::kTray).empty());
}

TEST_F(CreateTray, UndecodableIconBecomesOneTransparentPixelAndIsLogged) {
    // Each input is first shown to fail decode_image, so the expected log text can be built from
    // that same error.
    const std::vector<std::uint8_t> cases[] = {{}, {0x89, 'P', 'N', 'G'}, {'G', 'I', 'F', '8', '9', 'a'}};
    for (const auto& bytes : cases) {
        const auto reason = image::decode_image(bytes);
        ASSERT_FALSE(reason.ok());
        const auto pixels = decode_tray_icon(bytes);
        EXPECT_EQ(pixels.width, 1u);
        EXPECT_EQ(pixels.height, 1u);
        EXPECT_EQ(pixels.bytes, (Bytes{0, 0, 0, 0}));
        EXPECT_TRUE(log.contains(vistrel::log::Level::Error, vistrel::log::kTray,
                                 "tray: falha ao decodificar ícone: " + reason.error()))
            << reason.error();
    }
}

TEST_F(CreateTray, IconThatCannotBeBuiltFailsWithItsErrorAndInstallsNoHandler) {
    {
        std::lock_guard lock(tray().mutex);
        // create_failure makes the backend refuse the tray; create_tray passes that error through
        // and installs no menu handler.
        tray().create_failure = "no tray host";
    }
    auto made = t.on_main([&] { return create_tray(app()); });
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "no tray host");
    std::lock_guard lock(tray().mutex);
    EXPECT_TRUE(tray().menu_handlers.empty());
}

TEST_F(CreateTray, OnlyTheReleaseOfTheLeftButtonCaptures) {
    ASSERT_TRUE(t.on_main([&] { return create_tray(app()); }).ok());
    const struct {
        MouseButton button;
        MouseButtonState state;
        std::size_t starts;
    } cases[] = {
        {MouseButton::Left, MouseButtonState::Down, 0},   {MouseButton::Right, MouseButtonState::Down, 0},
        {MouseButton::Right, MouseButtonState::Up, 0},    {MouseButton::Middle, MouseButtonState::Down, 0},
        {MouseButton::Middle, MouseButtonState::Up, 0},   {MouseButton::Left, MouseButtonState::Up, 1},
    };
    // Running total of expected starts: only Left/Up adds one, so after the six cases it is 1.
    std::size_t expected = 0;
    for (const auto& c : cases) {
        tray().click_icon({c.button, c.state});
        expected += c.starts;
        if (c.starts) {
            // The capture runs as a task, so its start is awaited before the settle check that
            // nothing more began.
            ASSERT_TRUE(TestApp::eventually([&] { return capture_starts() == expected; }));
        }
        settle();
        EXPECT_EQ(capture_starts(), expected) << int(c.button) << "/" << int(c.state);
    }
    EXPECT_EQ(captures(), 1u);
}

TEST_F(CreateTray, DoubleClickCountsEachReleaseAndTheCaptureUnderWayRefusesTheSecond) {
    ASSERT_TRUE(t.on_main([&] { return create_tray(app()); }).ok());
    for (auto state : {MouseButtonState::Down, MouseButtonState::Up, MouseButtonState::Down, MouseButtonState::Up})
        tray().click_icon({MouseButton::Left, state});
    // Each release starts a capture task; the second arrives while the first is still capturing
    // and is refused, giving 2 starts, 1 capture and 1 refusal.
    ASSERT_TRUE(TestApp::eventually([&] { return capture_starts() == 2; }));
    EXPECT_EQ(captures(), 1u);
    EXPECT_EQ(refusals(), 1u);
}

}  // namespace
}  // namespace vistrel::tray::test
