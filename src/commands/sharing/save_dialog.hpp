#pragma once
// The native dialog in which the user picks where a screenshot is saved.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "shell/app.hpp"
#include "shell/types.hpp"

namespace vistrel::commands {

// Whole milliseconds since 1970-01-01 UTC; 0 for a clock that reads earlier.
std::uint64_t request_time_ms(std::chrono::system_clock::time_point now);

// "screenshot-<ms>.png".
std::string suggested_file_name(std::uint64_t request_time_ms);

// Shows "Salvar Screenshot" with the suggested name and the one filter "Imagens PNG" (png), and
// blocks until it closes: nothing when dismissed, else the path or location picked. Runs on the
// blocking pool; the dialog facility shows it on the main thread. A dialog that could not be
// shown or threw fails with its text.
Result<std::optional<shell::SaveDialogAnswer>> show_save_dialog(const shell::AppHandle& app,
                                                                std::uint64_t request_time_ms);

}  // namespace vistrel::commands
