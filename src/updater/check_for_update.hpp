#pragma once
// Asks the sharing service for the latest version and offers it when it is newer.
#include <functional>
#include <stop_token>
#include <string>
#include <variant>

#include "shell/app.hpp"
#include "updater/version_info.hpp"

namespace vistrel::updater {

struct LatestVersion {
    VersionInfo info;
    std::string base_url;  // the service asked, for the default download link
};

enum class QueryFailure {
    no_connection,       // not sent, or no response head
    unreadable_answer,   // the body cannot be read or is not a VersionInfo, whatever the status
};

using VersionQuery = std::variant<LatestVersion, QueryFailure>;

// What a check that found a newer version reports to whoever offers it to the user.
struct UpdateAvailable {
    std::string version;  // as the service wrote it
    std::string link;     // the download page
};

// Called on the checking task's thread, after the notification has been shown.
using UpdateAvailableHandler = std::function<void(const shell::AppHandle& app, const UpdateAvailable& update)>;

// GET <BASE_URL>/api/version with the upload's client defaults. Blocks; a missing deployment
// file, a dead peer and a stop request count as no connection.
VersionQuery query_latest_version(std::stop_token stop);

// A newer version always gets its notification and is reported to `on_update_available`. The
// other outcomes (no connection, unreadable answer, already the latest) are shown only when
// `manual`. Never fails.
shell::Task<void> check_for_update(shell::AppHandle app, bool manual, UpdateAvailableHandler on_update_available);

}  // namespace vistrel::updater
