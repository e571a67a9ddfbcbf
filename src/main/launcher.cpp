// The executable a user starts. When Vistrel already runs, it hands this start over to it and ends
// at once; only when none runs does it become the resident program (kResident, beside it). The
// resident's GTK and WebKit libraries alone take some 50 ms to load, four fifths of a start that
// only hands over, so this executable loads none of them.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "log/log.hpp"
#include "manifest/identity.hpp"
#include "shell/gtk/instance_handover.hpp"
#include "shell/gtk/link_order.hpp"
#include "shell/logging_settings.hpp"

using namespace vistrel;

namespace {

constexpr const char* kResident = "vistrel-resident";

std::filesystem::path resident_program() {
    std::error_code unreadable;
    return std::filesystem::read_symlink("/proc/self/exe", unreadable).parent_path() / kResident;
}

int fail_start(const std::string& reason) {
    std::fprintf(stderr, "erro fatal ao iniciar Vistrel: %s\n", reason.c_str());
    return 1;
}

}  // namespace

int main(int, char** argv) {
    using shell::gtk::Handover;
    const std::string identifier(manifest::kIdentifier);
    // The log comes first, as in the resident program: a full log file is begun anew by any start.
    // A log file that cannot be opened is told of by the resident program, or was by the running one.
    log::configure(shell::log_settings_for(shell::LoggingSettings{}, std::string(manifest::kProductName), identifier));
    // Without a socket name the resident program reports why and runs on without one.
    if (const auto name = shell::gtk::instance_socket_name(identifier)) {
        const auto handover = shell::gtk::hand_over_to_running_instance(*name);
        if (handover.outcome == Handover::Done) return 0;
        if (const auto reason = shell::gtk::refusal_text(handover)) {
            log::error(log::kShell, *reason);
            return fail_start(*reason);
        }
        // NoInstance, or Foreign: the resident program reports that and runs on without the socket.
    }
    const auto resident = resident_program();
    shell::gtk::load_first(shell::gtk::library_loaded_first());
    execv(resident.c_str(), argv);
    return fail_start(fmt::format("não foi possível executar {}: {}", resident.string(), std::strerror(errno)));
}
