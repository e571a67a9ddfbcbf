/*
 * Sends a PNG to the sharing service and turns the HTTP exchange into one result. The transport
 * error, the body, and then the status are checked in that order, and each failure level gets its
 * own Portuguese prefix. The second overload first loads the deployment file, then calls the first
 * with the default limits and the caller's stop token.
 */
#include "uploader/upload.hpp"

#include <fmt/format.h>

#include "uploader/deployment.hpp"
#include "uploader/http_client.hpp"
#include "uploader/http_status.hpp"

namespace vistrel::uploader {
namespace {

Error connection_failure(std::string_view reason) { return fail(fmt::format("Erro de conexão: {}", reason)); }

Error invalid_answer(std::string_view reason) {
    return fail(fmt::format("Resposta inválida do servidor: {}", reason));
}

}  // namespace

Result<UploadResponse> upload_screenshot(std::span<const std::uint8_t> png, std::string_view base_url,
                                         std::string_view api_key, const RequestLimits& limits) {
    const FilePart image{"image", "screenshot.png", "image/png", png};
    // base_url is joined as given, so a trailing slash in it would produce a double slash.
    auto answer = http_post_file(fmt::format("{}/api/upload", base_url), {{"X-API-Key", std::string(api_key)}}, image,
                                 limits);
    if (!answer) return connection_failure(answer.error());
    // A head arrived but the body was cut off (stall, stop or size limit); this is reported as an
    // invalid answer.
    if (!answer->body) return invalid_answer(answer->body.error());

    // The body is read before the status is looked at: an error page that is not JSON fails here.
    auto response = read_upload_response(*answer->body);
    if (!response) return invalid_answer(response.error());
    if (answer->status < 200 || answer->status > 299)
        return fail(response->error.value_or(fmt::format("Erro HTTP {}", status_line_text(answer->status))));
    return response;
}

Result<UploadResponse> upload_screenshot(std::span<const std::uint8_t> png, std::stop_token stop) {
    auto deployment = load_deployment();
    if (!deployment) return connection_failure(deployment.error());
    // Apart from the stop token, every limit keeps its default value.
    return upload_screenshot(png, deployment->base_url, deployment->upload_api_key, {.stop = std::move(stop)});
}

}  // namespace vistrel::uploader
