#pragma once
// The user's settings record and its JSON forms.
#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "json/record.hpp"

namespace vistrel::config {

std::string default_hotkey();        // "PrintScreen"
std::string default_image_format();  // "png"

inline constexpr bool kDefaultCopyLinkAfterUpload = true;
inline constexpr bool kDefaultShowNotification = true;
inline constexpr bool kDefaultAgentMode = false;
inline constexpr bool kDefaultStartWithWindows = false;

// Members are named as their JSON keys and declared in the order of the file.
struct Config {
    std::string hotkey = default_hotkey();
    bool copyLinkAfterUpload = kDefaultCopyLinkAfterUpload;
    bool showNotification = kDefaultShowNotification;
    std::string imageFormat = default_image_format();
    bool agentMode = kDefaultAgentMode;
    bool startWithWindows = kDefaultStartWithWindows;

    bool operator==(const Config&) const = default;
};

// Every member may be left out and then takes its default.
inline constexpr std::array kConfigFields{
    json::Field<Config>{"hotkey", &Config::hotkey, json::Presence::defaulted},
    json::Field<Config>{"copyLinkAfterUpload", &Config::copyLinkAfterUpload, json::Presence::defaulted},
    json::Field<Config>{"showNotification", &Config::showNotification, json::Presence::defaulted},
    json::Field<Config>{"imageFormat", &Config::imageFormat, json::Presence::defaulted},
    json::Field<Config>{"agentMode", &Config::agentMode, json::Presence::defaulted},
    json::Field<Config>{"startWithWindows", &Config::startWithWindows, json::Presence::defaulted},
};

Config default_config();

// Reads the record from JSON text (the settings file) or from a parsed value (a command argument),
// as an object or as an array of the members in declared order.
Result<Config> read_config(std::string_view text);
Result<Config> read_config_value(const nlohmann::json& value);

// Compact JSON object, keys in declared order.
std::string to_json_text(const Config& config);

// The settings file's layout: two-space indent, one key per line, UTF-8 unescaped, no final line feed.
std::string write_json_pretty(const Config& config);

}  // namespace vistrel::config
