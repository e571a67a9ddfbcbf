#pragma once
// Start at login through an XDG autostart entry, $XDG_CONFIG_HOME/autostart/vistrel.desktop.
// Plain file work, no desktop libraries, so it is testable without a display.
#include <filesystem>
#include <string>

#include "shell/platform.hpp"

namespace vistrel::shell {

// The running program's absolute path (/proc/self/exe); empty when it cannot be read.
std::filesystem::path running_executable();

// The autostart entry's text: the executable is started with no arguments.
std::string autostart_entry_text(const std::filesystem::path& executable);

class XdgAutostart final : public Autostart {
public:
    explicit XdgAutostart(std::filesystem::path executable);
    Result<void> enable_autostart() override;
    Result<void> disable_autostart() override;
    Result<bool> is_autostart_enabled() override;

private:
    std::filesystem::path executable_;
};

}  // namespace vistrel::shell
