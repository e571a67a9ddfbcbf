/*
 * Drives the startup sequence on the test backend and checks what each run leaves behind: the
 * shell log, the settings file, notifications, autostart calls, overlay windows, the tray tooltip
 * and menu, and hotkey registrations. Each test starts from the fixture's fresh application and
 * settings home, optionally seeds settings or injects a facility failure, then calls setup on the
 * main thread. start_app stands for a later launch of the program: it keeps the settings home and
 * the log capture but builds new facilities. So the log spans every start, while notifications,
 * autostart calls and the tray reflect only the current one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "config/config_file.hpp"
#include "main/startup/setup.hpp"
#include "startup_fixture.hpp"
#include "support/run_task.hpp"
#include "support/sharing_service_process.hpp"
#include "tray/create_tray.hpp"

namespace vistrel::app::test {
namespace {

// Title and body of the notification a first run shows; the body names both capture shortcuts.
const std::pair<std::string, std::string> kWelcome{
    "Vistrel iniciado",
    "Vistrel está rodando na bandeja do sistema.\n"
    "Se o ícone não aparecer, clique em ^ na barra de tarefas para fixá-lo.\n"
    "Use PrtSc ou Ctrl+Shift+S para capturar."};

// The full shell log of a clean first run, in order. Seven entries carry the "setup: " prefix; the
// two hotkey lines come from registration and lack it, which is why setup_records counts seven
// steps and not nine.
const std::vector<std::string> kFirstRunRecords{
    "setup: iniciando Vistrel v1.2.0",
    "setup: config migrado",
    "setup: tray criado",
    "setup: overlays pré-carregados",
    "atalho registrado: PrintScreen",
    "atalho fallback registrado: Ctrl+Shift+S",
    "setup: atalhos registrados",
    "setup: autostart aplicado",
    "setup: concluído",
};

class Setup : public StartupFixture {
protected:
    Result<void> run_setup() {
        // setup must run on the main thread, so it is posted there and its Result is handed back
        // to the test thread.
        return t->on_main([&] { return setup(app()); });
    }
    // The autostart fake is shared with the application's threads, so its call list is copied
    // under its mutex.
    std::vector<std::string> autostart_calls() {
        std::lock_guard lock(fx().autostart->mutex);
        return fx().autostart->calls;
    }
    std::vector<std::string> setup_records() {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start, so this keeps messages that begin with
        // "setup: ".
        for (const auto& message : shell_records())
            if (message.rfind("setup: ", 0) == 0) out.push_back(message);
        return out;
    }
};

TEST_F(Setup, FirstRunWritesTheDefaultsAndWelcomes) {
    ASSERT_TRUE(run_setup().ok());

    EXPECT_EQ(shell_records(), kFirstRunRecords);
    for (const auto& r : log.records()) {
        if (r.target == vistrel::log::kShell) {
            EXPECT_EQ(r.level, vistrel::log::Level::Info) << r.message;
        }
    }
    // A first run writes the default settings, byte for byte in the pretty JSON form.
    EXPECT_EQ(vistrel::testing::read_bytes(home.settings_file()),
              config::write_json_pretty(config::default_config()));
    EXPECT_EQ(notifications(), Notes{kWelcome});
    // The defaults leave start-at-login off, so the facility is told to disable; the migrated test
    // below, with startWithWindows true, gets "enable" instead.
    EXPECT_EQ(autostart_calls(), std::vector<std::string>{"disable"});
    EXPECT_TRUE(fx().windows->window("overlay-0"));
    EXPECT_EQ(tooltip(), "Vistrel \u2014 PrintScreen ou Ctrl+Shift+S");
}

TEST_F(Setup, SecondStartIsNoFirstRun) {
    ASSERT_TRUE(run_setup().ok());
    // The settings file written by the first run persists into this new application, so the second
    // setup is not a first run.
    start_app();
    ASSERT_TRUE(run_setup().ok());
    EXPECT_TRUE(notifications().empty());
}

TEST_F(Setup, MigratedSettingsAreNoFirstRunAndApplyAtOnce) {
    config::Config earlier;
    earlier.hotkey = "Ctrl+Alt+P";
    earlier.startWithWindows = true;
    write_settings(earlier, home.legacy_settings_file());

    ASSERT_TRUE(run_setup().ok());
    // The legacy file is read and its values become the loaded config unchanged.
    EXPECT_EQ(config::load_config(), earlier);
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(autostart_calls(), std::vector<std::string>{"enable"});
    // The migrated hotkey replaces PrintScreen in the tooltip; the fallback Ctrl+Shift+S is still
    // listed.
    EXPECT_EQ(tooltip(), "Vistrel \u2014 Ctrl+Alt+P ou Ctrl+Shift+S");
    EXPECT_EQ(setup_records().size(), 7u);
}

TEST_F(Setup, TrayThatCannotBeBuiltEndsTheSequenceWithItsError) {
    {
        std::lock_guard lock(fx().tray->mutex);
        fx().tray->create_failure = "no tray host";
    }
    auto done = run_setup();
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), "no tray host");

    // The sequence stops right after migration: no hotkeys, no autostart, no overlay windows, no
    // welcome.
    EXPECT_EQ(setup_records(), (std::vector<std::string>{"setup: iniciando Vistrel v1.2.0", "setup: config migrado"}));
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(autostart_calls().empty());
    EXPECT_TRUE(fx().windows->created().empty());
    EXPECT_TRUE(notifications().empty());
    // The default settings are not written either, so that write comes after the tray step and the
    // next start will still be a first run.
    EXPECT_FALSE(std::filesystem::exists(home.settings_file()));
}

TEST_F(Setup, FirstRunWithoutAPrimaryHotkeyWarnsBeforeItWelcomes) {
    hold_elsewhere("PrintScreen");
    ASSERT_TRUE(run_setup().ok());
    // The warning about the missing primary hotkey is shown before the welcome.
    EXPECT_EQ(notifications(), (Notes{kNoPrimaryHotkey, kWelcome}));
}

TEST_F(Setup, SettingsFolderThatCannotBeWrittenWelcomesOnEveryStart) {
    // A file where the settings folder belongs: nothing can be written under it.
    vistrel::testing::write_bytes(home.app_folder(), "not a folder");
    ASSERT_TRUE(run_setup().ok());
    start_app();
    ASSERT_TRUE(run_setup().ok());
    // Notifications belong to the current application, so this checks that the second start also
    // welcomed, because the first start could not save settings.
    EXPECT_EQ(notifications(), (Notes{kWelcome}));
    // Each start logs its failed write among its seven steps.
    const auto records = setup_records();
    const auto failed_writes = std::count_if(records.begin(), records.end(), [](const std::string& message) {
        return message.starts_with("setup: falha ao gravar config padrão: ");
    });
    EXPECT_EQ(failed_writes, 2);
    // The log spans both starts: eight records each, the seven steps plus one failed write.
    EXPECT_EQ(records.size(), 16u);
}

TEST_F(Setup, StartAtLoginIsSwitchedOffEvenWhenTheFacilityFails) {
    // Seeding the settings makes this run a non-first start, so no welcome masks the result.
    write_settings(config::default_config());
    {
        std::lock_guard lock(fx().autostart->mutex);
        fx().autostart->fail = true;
    }
    ASSERT_TRUE(run_setup().ok());
    // The disable call is still made although the facility fails; the failure is logged and the
    // sequence goes on to the end.
    EXPECT_EQ(autostart_calls(), std::vector<std::string>{"disable"});
    EXPECT_EQ(setup_records().back(), "setup: concluído");
    const auto records = setup_records();
    EXPECT_NE(std::find(records.begin(), records.end(), "setup: falha ao aplicar autostart: autostart unavailable"),
              records.end());
}

TEST_F(Setup, UpdateCheckRunsFiveSecondsAfterTheSequenceWithoutReportingToTheUser) {
    vistrel::testing::SharingService service;
    home.point_deployment_at(service.http_url());
    // Existing settings suppress the welcome, so any notification seen later would have come from
    // the update check.
    write_settings(config::default_config());

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_setup().ok());
    // The check is deferred, so nothing reaches the service while setup returns.
    EXPECT_TRUE(service.requests().empty());

    // Polls every 20 ms for up to 15 seconds, which leaves room beyond the startup delay.
    const auto deadline = started + std::chrono::seconds(15);
    while (service.requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - started, kStartupUpdateCheckDelay);
    // The service answers the running version: a check the user did not ask for stays silent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(notifications().empty());
}

TEST_F(Setup, StartupCheckAnnouncesANewerVersionAndTheTrayOffersIt) {
    vistrel::testing::SharingService service;
    home.point_deployment_at(service.http_url());
    service.set_answer({"GET", "/api/version", 200, R"({"version":"1.3.0"})"});
    // The tray must exist before the check runs, so the check's result has a menu to add its entry
    // to.
    ASSERT_TRUE(t->on_main([&] { return tray::create_tray(app()); }).ok());

    // A 1 ms delay instead of the startup delay lets the task run to completion at once.
    ASSERT_TRUE(vistrel::testing::run_task_to_end(app(), startup_update_check_task(app(), std::chrono::milliseconds(1))));
    EXPECT_EQ(notifications(),
              (Notes{{"Vistrel \u2014 Atualização disponível!", "Versão 1.3.0 disponível. Clique para baixar."}}));
    std::lock_guard lock(fx().tray->mutex);
    ASSERT_FALSE(fx().tray->menu.empty());
    EXPECT_EQ(fx().tray->menu.front().text, "Atualizar para v1.3.0");
}

}  // namespace
}  // namespace vistrel::app::test
