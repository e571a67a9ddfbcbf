/*
 * Maps the service's JSON answer onto UploadResponse with a field table, and builds the reply the
 * upload command returns to the page.
 */
#include "uploader/upload_response.hpp"

#include <array>

#include "json/record.hpp"

namespace vistrel::uploader {
namespace {

// The order of this table sets the order in which a four-element array is read: url, raw_url, ext,
// error.
constexpr std::array kUploadResponseFields{
    json::Field<UploadResponse>{"url", &UploadResponse::url},
    json::Field<UploadResponse>{"raw_url", &UploadResponse::raw_url},
    json::Field<UploadResponse>{"ext", &UploadResponse::ext},
    json::Field<UploadResponse>{"error", &UploadResponse::error},
};

nlohmann::json text_or_null(const std::optional<std::string>& text) {
    // Absent values become JSON null, so the page always gets all three keys.
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

Result<UploadResponse> read_upload_response(std::string_view body) {
    return json::read_record(body, kUploadResponseFields);
}

nlohmann::json upload_command_result(const UploadResponse& response) {
    // nlohmann::json objects keep their members sorted by name: ext, raw_url, url.
    return {{"url", text_or_null(response.url)},
            {"raw_url", text_or_null(response.raw_url)},
            {"ext", text_or_null(response.ext)}};
}

}  // namespace vistrel::uploader
