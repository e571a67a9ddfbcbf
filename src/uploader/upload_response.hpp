#pragma once
// The sharing service's answer to an upload.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace vistrel::uploader {

struct UploadResponse {
    std::optional<std::string> url;      // the link for the upload; without it the upload failed
    std::optional<std::string> raw_url;  // the image file's direct address, without its extension
    std::optional<std::string> ext;      // the file extension, without the dot
    std::optional<std::string> error;    // the service's message when something went wrong
};

// Strict reading: unknown members skipped, null counts as absent, a repeated member or a value
// of another type fails, and an array of exactly four elements is read in the order above.
Result<UploadResponse> read_upload_response(std::string_view body);

// What the upload command answers the page: url, raw_url and ext (null when absent), by name.
nlohmann::json upload_command_result(const UploadResponse& response);

}  // namespace vistrel::uploader
