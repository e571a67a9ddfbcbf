/*
 * Builds the Plugin values an application runs at setup. Most only move a backend facility from
 * the offered Platform into the active one. The logging plugin configures the logger, and the
 * single-instance plugin either claims the instance or marks the build as handed over.
 */
#include "shell/plugins.hpp"

#include <cstdio>

#include "log/log.hpp"
#include "log/log_file_failure.hpp"

namespace vistrel::shell {
namespace {

// A facility that needs no settings: the application adopts the backend's implementation.
template <typename Facility>
Plugin adopt(std::string name, std::unique_ptr<Facility> Platform::*member) {
    return Plugin{name, [name, member](PluginSetup& setup) -> Result<void> {
                      // Fails with the plugin's name when the backend offered no such facility.
                      if (!(setup.offered.*member)) return fail(fmt::format("{} indisponível", name));
                      // Moving leaves the offered member empty, so the active platform owns the
                      // only instance.
                      setup.active.*member = std::move(setup.offered.*member);
                      return {};
                  }};
}

}  // namespace

Plugin init_logging_plugin(LoggingSettings settings) {
    return Plugin{"log", [settings](PluginSetup& setup) -> Result<void> {
                      const auto& context = setup.app.context();
                      log::configure(log_settings_for(settings, context.name, context.identifier));
                      // Not a reason to stop, but said once where it can be seen.
                      if (const auto failure = log::log_file_failure())
                          std::fprintf(stderr, "Vistrel: %s; seguindo sem arquivo de log, só com a saída padrão\n",
                                       failure->c_str());
                      return {};
                  }};
}

Plugin init_single_instance_plugin(SecondInstanceCallback on_second_instance) {
    return Plugin{"single-instance", [on_second_instance](PluginSetup& setup) -> Result<void> {
                      auto& facility = setup.offered.single_instance;
                      if (!facility) return fail("single-instance indisponível");
                      // The handle is copied into the callback, which runs later on the main
                      // thread for each second launch.
                      const AppHandle app = setup.app;
                      const auto first = facility->acquire(
                          app.context().identifier,
                          [app, on_second_instance](std::vector<std::string> args, std::string cwd) {
                              on_second_instance(app, std::move(args), std::move(cwd));
                          });
                      // An error means a running instance did not answer.
                      if (!first) {
                          // Reported as a failed start (standard error, exit code 1); never a silent end.
                          log::error(log::kShell, first.error());
                          return fail(first.error());
                      }
                      // False means this process's arguments went to the running instance, so
                      // setup ends with handed_over set and no facility adopted.
                      if (!*first) {
                          setup.handed_over = true;
                          return {};
                      }
                      setup.active.single_instance = std::move(facility);
                      return {};
                  }};
}

// Each name appears in the error text when its facility is absent.
Plugin init_global_shortcut_plugin() { return adopt("global-shortcut", &Platform::hotkeys); }
Plugin init_autostart_plugin() { return adopt("autostart", &Platform::autostart); }
Plugin init_notification_plugin() { return adopt("notification", &Platform::notifications); }
Plugin init_clipboard_plugin() { return adopt("clipboard-manager", &Platform::clipboard); }
Plugin init_dialog_plugin() { return adopt("dialog", &Platform::dialogs); }
Plugin init_opener_plugin() { return adopt("opener", &Platform::opener); }

}  // namespace vistrel::shell
