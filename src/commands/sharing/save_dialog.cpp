/*
 * Prepares and shows the save dialog for a screenshot, naming the suggested file after the request
 * time in milliseconds since the epoch.
 */
#include "commands/sharing/save_dialog.hpp"

#include <exception>

#include <fmt/format.h>

namespace vistrel::commands {

std::uint64_t request_time_ms(std::chrono::system_clock::time_point now) {
    const auto since_epoch = now.time_since_epoch();
    // A clock before the epoch gives 0, so the cast to unsigned never wraps a negative count.
    if (since_epoch.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

std::string suggested_file_name(std::uint64_t request_time_ms) {
    // For example, 12345 gives "screenshot-12345.png".
    return fmt::format("screenshot-{}.png", request_time_ms);
}

Result<std::optional<shell::SaveDialogAnswer>> show_save_dialog(const shell::AppHandle& app,
                                                                std::uint64_t request_time_ms) {
    // An exception thrown by the dialog becomes a failed Result carrying its message, so the
    // caller never sees it thrown.
    try {
        return app.dialogs().save_file_dialog("Salvar Screenshot", suggested_file_name(request_time_ms),
                                              shell::SaveDialogFilter{"Imagens PNG", {"png"}});
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }
}

}  // namespace vistrel::commands
