#pragma once
#include "common/result.hpp"
#include "shell/app.hpp"

namespace vistrel::commands {

// The system clipboard, or the failure text when the program has none.
inline Result<shell::Clipboard*> system_clipboard(const shell::AppHandle& app) {
    if (auto* clipboard = app.clipboard()) return clipboard;
    return fail("Clipboard indisponível");
}

}  // namespace vistrel::commands
