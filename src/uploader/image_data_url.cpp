/*
 * Pulls the Base64 payload out of a data URL by taking the text after the first comma, then
 * decodes it; a missing comma is the only failure before decoding.
 */
#include "uploader/image_data_url.hpp"

#include "uploader/base64.hpp"

namespace vistrel::uploader {

Result<std::string_view> image_data_url_payload(std::string_view data_url) {
    const auto comma = data_url.find(',');
    if (comma == std::string_view::npos) return fail("dataUrl inválido");
    return data_url.substr(comma + 1);
}

Result<std::vector<std::uint8_t>> decode_image_data_url(std::string_view data_url) {
    auto payload = image_data_url_payload(data_url);
    if (!payload) return fail(payload.error());
    return decode_base64(*payload);
}

}  // namespace vistrel::uploader
