/*
 * Gives the run loop its exit veto and turns each second launch into a capture that runs as a
 * task, so the single-instance callback returns at once.
 */
#include "main/lifecycle.hpp"

#include "commands/capture.hpp"

namespace vistrel::app {

void veto_exit_request(const shell::AppHandle&, shell::RunEvent& event) {
    if (event.kind == shell::RunEvent::Kind::ExitRequested && !event.exit_code) event.prevent_exit();
}

void on_second_instance(const shell::AppHandle& app, std::vector<std::string>, std::string) {
    shell::spawn_async_task(app, capture_from_second_instance_task(shell::clone_app_handle(app)));
}

shell::Task<void> capture_from_second_instance_task(shell::AppHandle app) {
    co_await commands::do_start_capture(app);
}

}  // namespace vistrel::app
