/*
 * Logs through one process-wide logger guarded by a mutex. `configure` installs the settings and
 * opens the size-limited file, recording why when it cannot. `write` formats each record once and,
 * under the same lock, sends it to standard output, the file and every observer. Observers run
 * while the mutex is held, so they must not call back into this logger.
 */
#include "log/log.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "log/log_file.hpp"
#include "log/log_file_failure.hpp"

namespace vistrel::log {
namespace {

// Shared state of the logger; each member is read or changed only while `mutex` is held.
struct Logger {
    std::mutex mutex;
    Settings settings;
    SizeLimitedFile file;
    // The message from the last failed `configure`; reset at the start of each call.
    std::optional<std::string> file_failure;
    std::map<int, Observer> observers;
    // Ids start at 1 and are never reused, since this only increases.
    int next_observer = 1;
};

// A function-local static is constructed on first use, and that construction is thread-safe.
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

// `tm_year` counts from 1900 and `tm_mon` from 0, hence the offsets. Time 0 at target "vistrel"
// and level Info gives "[1970-01-01][00:00:00][vistrel][INFO] …".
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
    log.file_failure.reset();
    // An empty folder asks for no file, so no failure is recorded.
    if (settings.folder.empty()) return;
    const auto path = settings.folder / settings.file_name;
    std::error_code ec;
    std::filesystem::create_directories(settings.folder, ec);
    // `errno` is read right after the open fails, which is where `fopen` reports its cause.
    if (!ec && !log.file.open(path, settings.size_limit)) ec.assign(errno, std::generic_category());
    if (ec)
        log.file_failure = fmt::format("não foi possível abrir o arquivo de log \"{}\": {}", path.string(), ec.message());
}

std::optional<std::string> log_file_failure() {
    auto& log = logger();
    std::lock_guard lock(log.mutex);
    return log.file_failure;
}

void write(Level level, std::string_view target, std::string_view message) {
    auto& log = logger();
    std::lock_guard lock(log.mutex);
    // `Level` is ordered from Error to Trace, so a limit of Debug drops Trace records.
    if (level > log.settings.limit) return;
    const std::string line = format_record(level, target, message, std::chrono::system_clock::now());
    if (log.settings.to_stdout) {
        // Line and line end go out in one `fwrite`, followed by a flush.
        std::string out = line + '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    log.file.write_line(line);
    if (!log.observers.empty()) {
        // The record is built only when some observer will see it.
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
