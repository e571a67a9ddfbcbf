/*
 * Asks the service for its latest version on a blocking task and compares it with the running
 * version. query_latest_version makes the request, reads the answer and turns each failure into a
 * QueryFailure. check_for_update awaits that result, chooses which notification to show and calls
 * the handler only for a newer version.
 */
#include "updater/check_for_update.hpp"

#include <fmt/format.h>

#include "log/log.hpp"
#include "manifest/identity.hpp"
#include "shell/notify_user.hpp"
#include "updater/download_link.hpp"
#include "updater/version_parts.hpp"
#include "uploader/deployment.hpp"
#include "uploader/http_client.hpp"

namespace vistrel::updater {
namespace {

// A version answer is a few dozen bytes; this check runs at every start, unasked.
constexpr std::size_t kLongestVersionAnswer = std::size_t{1} << 20;

void notify(const shell::AppHandle& app, const std::string& title, const std::string& body) {
    shell::notify_user(app, log::kTray, title, body);
}

// Only no_connection gets its own text; an unreadable answer gets the generic one.
std::string failure_text(QueryFailure failure) {
    return failure == QueryFailure::no_connection ? "Sem conexão \u2014 não foi possível verificar atualizações."
                                                  : "Não foi possível verificar atualizações.";
}

}  // namespace

VersionQuery query_latest_version(std::stop_token stop) {
    auto deployment = uploader::load_deployment();
    // A missing deployment leaves no address to ask, so it counts as no connection.
    if (!deployment) return QueryFailure::no_connection;
    // The stop token lets a runtime stop end the request, and the body is capped at 1 MiB (1 << 20
    // bytes).
    auto answer = uploader::http_get(fmt::format("{}/api/version", deployment->base_url), {},
                                     {.stop = std::move(stop), .body = kLongestVersionAnswer});
    if (!answer) return QueryFailure::no_connection;
    // A response head without a readable body is an unreadable answer, whatever its status.
    if (!answer->body) return QueryFailure::unreadable_answer;
    auto info = read_version_info(*answer->body);
    if (!info) return QueryFailure::unreadable_answer;
    return LatestVersion{std::move(*info), std::move(deployment->base_url)};
}

shell::Task<void> check_for_update(shell::AppHandle app, bool manual, UpdateAvailableHandler on_update_available) {
    // Built outside the co_await: g++ 12 destroys a temporary of a co_await expression twice.
    auto asked = shell::run_blocking_task(app, [stop = app.runtime().stop_token()] { return query_latest_version(stop); });
    auto query = co_await std::move(asked);
    if (const auto* failure = std::get_if<QueryFailure>(&query)) {
        if (manual) notify(app, "Vistrel", failure_text(*failure));
        co_return;
    }
    const auto& latest = std::get<LatestVersion>(query);
    const auto& version = latest.info.version;
    // Only the first three numeric parts are compared, e.g. "1.10" against "1.9.5": 10 > 9, so it
    // is newer; an equal or older version is not.
    if (!is_newer_version(version, manifest::kVersion)) {
        if (manual)
            notify(app, "Vistrel", fmt::format("Você já está na versão mais recente (v{}).", manifest::kVersion));
        co_return;
    }
    const auto link = download_link(latest.info, latest.base_url);
    notify(app, "Vistrel \u2014 Atualização disponível!",
           fmt::format("Versão {} disponível. Clique para baixar.", version));
    // The handler runs only after the notification, with the link chosen from download_url or the
    // base address.
    on_update_available(app, UpdateAvailable{version, link});
}

}  // namespace vistrel::updater
