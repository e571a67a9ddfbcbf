#pragma once
// Posting a screenshot to the sharing service.
#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>

#include "common/result.hpp"
#include "uploader/http_client.hpp"
#include "uploader/upload_response.hpp"

namespace vistrel::uploader {

// POSTs the bytes as the multipart part "image" ("screenshot.png", image/png) to
// base_url + "/api/upload" with the key in "X-API-Key". Fails with "Erro de conexão: …" when
// no response head arrives, "Resposta inválida do servidor: …" when the body is not an
// UploadResponse (whatever the status), then for a status outside 2xx with the answer's error
// or "Erro HTTP <code> <reason>". Blocks until the exchange ends; a dead peer or a stop
// request ends it early as a connection failure.
Result<UploadResponse> upload_screenshot(std::span<const std::uint8_t> png, std::string_view base_url,
                                         std::string_view api_key, const RequestLimits& limits = {});

// The same with the deployment's address and key, read now; a missing or unreadable
// deployment file is a connection failure.
Result<UploadResponse> upload_screenshot(std::span<const std::uint8_t> png, std::stop_token stop);

}  // namespace vistrel::uploader
