/*
 * Chooses the link to show after an upload: the direct file address in agent mode when possible,
 * otherwise the service's url, or an error.
 */
#include "uploader/share_link.hpp"

namespace vistrel::uploader {

Result<std::string> share_link(const UploadResponse& response, bool agent_mode) {
    if (!response.url) return fail(response.error.value_or("Upload falhou"));
    if (agent_mode && response.raw_url && response.ext) return *response.raw_url + "." + *response.ext;
    return *response.url;
}

}  // namespace vistrel::uploader
