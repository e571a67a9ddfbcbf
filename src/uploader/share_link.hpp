#pragma once
// The link handed to the user after an upload.
#include <string>

#include "common/result.hpp"
#include "uploader/upload_response.hpp"

namespace vistrel::uploader {

// The service's url, or in agent mode the direct file address raw_url + "." + ext when the
// answer has both. An answer without url fails with its error, else "Upload falhou".
Result<std::string> share_link(const UploadResponse& response, bool agent_mode);

}  // namespace vistrel::uploader
