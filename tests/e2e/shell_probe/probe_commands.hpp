#pragma once
// The commands the probe's pages call.
#include <map>
#include <mutex>
#include <string>

#include "shell/command.hpp"

namespace vistrel::probe {

class ProbeCommands {
public:
    bool dispatch(shell::CommandCall& call);
    // Answers the page of `label` that waits in "hold"; false when none waits.
    bool release(const std::string& label);

private:
    std::mutex mutex_;
    std::map<std::string, shell::Responder> held_;
};

}  // namespace vistrel::probe
