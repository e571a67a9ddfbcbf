#include "log/log.hpp"

#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <system_error>

#include "log/log_file.hpp"

namespace vistrel::log {
namespace {

struct Logger {
    std::mutex mutex;
    Settings settings;
    SizeLimitedFile file;
    std::map<int, Observer> observers;
    int next_observer = 1;
};

Logger& logger() {
    static Logger instance;
    return instance;
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    return "TRACE";
}

std::string format_record(Level level, std::string_view target, std::string_view message,
                          std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, target, level_name(level), message);
}

void configure(const Settings& settings) {
    auto& log = logger();
    std::lock_guard lock(log.mutex);
    log.settings = settings;
    if (settings.folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(settings.folder, ec);
    log.file.open(settings.folder / settings.file_name, settings.size_limit);
}

void write(Level level, std::string_view target, std::string_view message) {
    auto& log = logger();
    std::lock_guard lock(log.mutex);
    if (level > log.settings.limit) return;
    const std::string line = format_record(level, target, message, std::chrono::system_clock::now());
    if (log.settings.to_stdout) {
        std::string out = line + '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    log.file.write_line(line);
    if (!log.observers.empty()) {
        const Record record{level, std::string(target), std::string(message)};
        for (auto& [id, observer] : log.observers) observer(record);
    }
}

int add_observer(Observer observer) {
    auto& log = logger();
    std::lock_guard lock(log.mutex);
    const int id = log.next_observer++;
    log.observers.emplace(id, std::move(observer));
    return id;
}

void remove_observer(int id) {
    auto& log = logger();
    std::lock_guard lock(log.mutex);
    log.observers.erase(id);
}

}  // namespace vistrel::log
