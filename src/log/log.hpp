#pragma once
// The one logging facade of the program: a level limit, standard output and a size-limited file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vistrel::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// Targets, one per module.
inline constexpr std::string_view kShell = "vistrel";
inline constexpr std::string_view kCommands = "vistrel::commands";
inline constexpr std::string_view kConfig = "vistrel::config";
inline constexpr std::string_view kTray = "vistrel::tray";

inline constexpr std::uintmax_t kDefaultSizeLimit = 40'000;

struct Settings {
    Level limit = Level::Debug;
    std::filesystem::path folder;  // created with its parents; empty: no file output
    std::string file_name;         // e.g. "Vistrel.log"
    std::uintmax_t size_limit = kDefaultSizeLimit;
    bool to_stdout = true;
};

struct Record {
    Level level;
    std::string target;
    std::string message;
};

// Sets the outputs up; applies the start-up size rule to an existing file.
// A file that cannot be opened leaves standard output as the only output.
void configure(const Settings& settings);

// Writes one record, whole, once to each output. Safe from any thread.
void write(Level level, std::string_view target, std::string_view message);

// "[2026-12-14][09:33:26][vistrel][INFO] message" (no line end), time in UTC.
std::string format_record(Level level, std::string_view target, std::string_view message,
                          std::chrono::system_clock::time_point when);

std::string_view level_name(Level level);

// Extra output that sees every record that passes the level limit (used to observe the log).
using Observer = std::function<void(const Record&)>;
int add_observer(Observer observer);
void remove_observer(int id);

inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::Debug, target, message); }

}  // namespace vistrel::log
