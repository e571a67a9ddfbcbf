#pragma once
// Plain records that cross the shell boundary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vistrel::shell {

using Json = nlohmann::ordered_json;  // keys stay in the order they were written
using Bytes = std::vector<std::uint8_t>;

// One display monitor as the desktop reports it, in the system's order.
struct MonitorRecord {
    std::string name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;   // pixels of the current mode
    std::uint32_t height = 0;
    float scale_factor = 1.0f;  // device pixels per logical pixel
    bool primary = false;
};

// 8-bit RGBA pixels, rows top to bottom, width * height * 4 bytes.
struct RgbaPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes bytes;
};

// A page served by the page protocol.
struct PageResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    Bytes body;
};

struct TrayMenuItem {
    std::string id;    // empty for a separator
    std::string text;
    static TrayMenuItem separator() { return {}; }
    bool is_separator() const { return id.empty(); }
};

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Down, Up };

struct TrayIconEvent {
    MouseButton button = MouseButton::Left;
    MouseButtonState state = MouseButtonState::Up;
};

struct SaveDialogFilter {
    std::string name;                     // "Imagens PNG"
    std::vector<std::string> extensions;  // {"png"}
};

// What a save dialog gives back: a file path, or another form of location (e.g. a URI).
struct SaveDialogAnswer {
    enum class Kind { Path, Url } kind = Kind::Path;
    std::string value;
};

}  // namespace vistrel::shell
