#include "config/config.hpp"

namespace vistrel::config {

namespace {

std::string dump(const Config& config, int indent) {
    // Texts come from valid UTF-8; replacing keeps dump from throwing should one ever not be.
    return json::record_to_json(config, kConfigFields)
        .dump(indent, ' ', /*ensure_ascii=*/false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string default_hotkey() { return "PrintScreen"; }

std::string default_image_format() { return "png"; }

Config default_config() { return Config{}; }

Result<Config> read_config(std::string_view text) { return json::read_record(text, kConfigFields, default_config()); }

Result<Config> read_config_value(const nlohmann::json& value) {
    return json::read_record_value(value, kConfigFields, default_config());
}

std::string to_json_text(const Config& config) { return dump(config, -1); }

std::string write_json_pretty(const Config& config) { return dump(config, 2); }

}  // namespace vistrel::config
