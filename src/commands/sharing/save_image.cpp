#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/overlays.hpp"
#include "commands/sharing/badge_window.hpp"
#include "commands/sharing/result_notification.hpp"
#include "commands/sharing/save_dialog.hpp"
#include "commands/sharing/sharing_commands.hpp"
#include "config/config_file.hpp"
#include "common/file_io.hpp"
#include "json/utf8.hpp"
#include "shell/log_failure.hpp"
#include "uploader/image_data_url.hpp"

namespace vistrel::commands {

namespace {

constexpr const char* kSavedMessage = "Imagem salva!";

// Hides or shows again each overlay of the list that still has its window, in order.
void set_overlays_visible(const shell::AppHandle& app, const std::vector<std::string>& labels, bool visible) {
    auto& windows = app.windows();
    for (const auto& label : labels) {
        if (!windows.window_exists(label)) continue;
        shell::log_if_failed(visible ? windows.show_window(label) : windows.hide_window(label), log::kCommands,
                       fmt::format("save_image: falha ao {} {}", visible ? "mostrar" : "ocultar", label));
    }
}

// Asks where to save and writes the bytes there: the path written, or nothing when the user
// dismissed the dialog. A failed write leaves a file that was already there as it was.
shell::Task<Result<std::optional<std::string>>> save_to_chosen_file(shell::AppHandle app, std::string data_url) {
    auto bytes = uploader::decode_image_data_url(data_url);
    if (!bytes) co_return fail(bytes.error());
    const std::uint64_t requested_at = request_time_ms(std::chrono::system_clock::now());
    // Built outside the co_await: g++ 12 destroys a temporary of a co_await expression twice.
    auto dialog = shell::run_blocking_task(app, [app, requested_at] { return show_save_dialog(app, requested_at); });
    auto answer = co_await std::move(dialog);
    if (!answer) co_return fail(answer.error());
    if (!*answer) co_return std::optional<std::string>();
    if ((*answer)->kind != shell::SaveDialogAnswer::Kind::Path) co_return fail("Tipo de path não suportado");
    const std::string& path = (*answer)->value;
    const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto written = replace_file_atomically(path, content, NewFileAccess::user_default); !written)
        co_return fail(written.error());
    co_return std::optional<std::string>(path);
}

}  // namespace

shell::Task<Result<shell::Json>> save_image(shell::AppHandle app, AppState& state, std::string data_url) {
    const auto overlays = state.overlay_labels.snapshot();
    set_overlays_visible(app, overlays, false);
    auto saved = co_await save_to_chosen_file(app, std::move(data_url));
    if (!saved || !*saved) {
        // Dismissed or failed: the user gets the capture back to try again, act otherwise or cancel.
        set_overlays_visible(app, overlays, true);
        if (!saved) co_return fail(saved.error());
        co_return shell::Json{{"canceled", true}};
    }
    reset_capture_session(app);
    if (config::load_config().showNotification) show_result_notification(app, kSavedMessage);
    co_await show_success_badge(app, kSavedMessage);
    co_return shell::Json{{"path", json::replace_invalid_utf8(**saved)}, {"success", true}};
}

}  // namespace vistrel::commands
