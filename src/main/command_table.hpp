#pragma once
// The program's twelve page commands, in the order the dispatcher compares their names.
#include <array>
#include <string_view>

namespace vistrel::app {

enum class CommandRun { Immediate, Task };  // Immediate: on the event-loop thread, answered at once

enum class ArgumentKind { None, Text, Record };

struct CommandRow {
    std::string_view name;
    ArgumentKind argument;  // the one keyed argument read from the payload
    std::string_view key;   // its camelCase key
    bool reads_window;      // the calling window is an input
    CommandRun run;
};

inline constexpr std::array<CommandRow, 12> kCommandTable{{
    {"overlay_ready", ArgumentKind::None, "", true, CommandRun::Immediate},
    {"show_overlay", ArgumentKind::None, "", true, CommandRun::Immediate},
    {"selection_cancel", ArgumentKind::None, "", false, CommandRun::Task},
    {"selection_complete", ArgumentKind::None, "", false, CommandRun::Task},
    {"upload_image", ArgumentKind::Text, "dataUrl", false, CommandRun::Task},
    {"save_image", ArgumentKind::Text, "dataUrl", false, CommandRun::Task},
    {"copy_image", ArgumentKind::Text, "dataUrl", false, CommandRun::Task},
    {"get_config", ArgumentKind::None, "", false, CommandRun::Immediate},
    {"save_config", ArgumentKind::Record, "data", false, CommandRun::Task},
    {"get_version", ArgumentKind::None, "", false, CommandRun::Immediate},
    {"open_site", ArgumentKind::None, "", false, CommandRun::Task},
    {"get_screenshot_data", ArgumentKind::None, "", true, CommandRun::Task},
}};

}  // namespace vistrel::app
