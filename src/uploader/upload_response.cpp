#include "uploader/upload_response.hpp"

namespace vistrel::uploader {
namespace {

nlohmann::json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json upload_command_result(const UploadResponse& response) {
    // nlohmann::json objects keep their members sorted by name: ext, raw_url, url.
    return {{"url", text_or_null(response.url)},
            {"raw_url", text_or_null(response.raw_url)},
            {"ext", text_or_null(response.ext)}};
}

}  // namespace vistrel::uploader
