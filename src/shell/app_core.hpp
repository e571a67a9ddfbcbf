#pragma once
// What an application handle refers to. Only the shell itself looks inside.
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "shell/app.hpp"

namespace vistrel::shell {

class AppCore {
public:
    AppContext context;
    Platform platform;
    std::unique_ptr<Runtime> runtime;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states;
    CommandDispatcher dispatcher;
    SetupHook setup;
};

}  // namespace vistrel::shell
