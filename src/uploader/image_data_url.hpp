#pragma once
// The form in which a page hands a finished image over: a data URL whose payload is standard Base64.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace vistrel::uploader {

// Everything after the first comma; what precedes it is not examined.
// Fails with "dataUrl inválido" when there is no comma.
Result<std::string_view> image_data_url_payload(std::string_view data_url);

// The payload's bytes, as they are (nothing checks that they form a PNG file).
Result<std::vector<std::uint8_t>> decode_image_data_url(std::string_view data_url);

}  // namespace vistrel::uploader
