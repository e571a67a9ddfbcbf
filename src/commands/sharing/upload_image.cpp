#include <utility>

#include <fmt/format.h>

#include "commands/overlays.hpp"
#include "commands/sharing/badge_window.hpp"
#include "commands/sharing/result_notification.hpp"
#include "commands/sharing/sharing_commands.hpp"
#include "config/config_file.hpp"
#include "log/log.hpp"
#include "uploader/image_data_url.hpp"
#include "uploader/share_link.hpp"
#include "uploader/upload.hpp"

namespace vistrel::commands {

namespace {

// Decodes, uploads and hands the link over: everything between opening the badge and reporting to it.
shell::Task<Result<shell::Json>> upload_and_share(shell::AppHandle app, std::string data_url) {
    auto png = uploader::decode_image_data_url(data_url);
    if (!png) co_return fail(png.error());
    const auto settings = config::load_config();
    // Built outside the co_await: g++ 12 destroys a temporary of a co_await expression twice.
    auto upload = shell::run_blocking_task(app, [png = std::move(*png), stop = app.runtime().stop_token()] {
        return uploader::upload_screenshot(png, stop);
    });
    auto response = co_await std::move(upload);
    if (!response) co_return fail(response.error());
    auto link = uploader::share_link(*response, settings.agentMode);
    if (!link) co_return fail(link.error());
    if (settings.copyLinkAfterUpload) {
        auto copied = app.clipboard().write_text(*link);
        if (!copied) {
            // The page is gone and the badge can only say that it failed: the log keeps the link.
            log::error(log::kCommands, fmt::format("upload_image: link {:?} não copiado: {}", *link, copied.error()));
            co_return fail(copied.error());
        }
        if (settings.showNotification) show_result_notification(app, "Link copiado para o clipboard!");
    }
    co_return uploader::upload_command_result(*response);
}

}  // namespace

shell::Task<Result<shell::Json>> upload_image(shell::AppHandle app, std::string data_url) {
    // The capture is over whatever happens next: the overlays go away before anything can fail.
    reset_capture_session(app);
    const auto badge = create_badge_window(app);
    auto outcome = co_await upload_and_share(app, std::move(data_url));
    if (badge) {
        const bool uploaded = outcome.ok();
        co_await report_on_badge(app, *badge, kUploadDoneEvent, shell::Json(uploaded),
                                 uploaded ? kSuccessLinger : kFailureLinger);
    }
    co_return outcome;
}

}  // namespace vistrel::commands
