/*
 * Registers a log observer for the object's lifetime and keeps every record it receives under a
 * mutex. records() hands back a copy, and messages() and contains() filter that copy, so queries
 * can run while other threads are still logging.
 */
#pragma once
// Collects the records the program logs while it is alive, for assertions.
#include <mutex>
#include <string>
#include <vector>

#include "log/log.hpp"

namespace vistrel::testing {

class LogCapture {
public:
    LogCapture() {
        // The observer captures this, so the object must not move. Copying is deleted, and the
        // destructor removes the observer by the id returned here.
        id_ = log::add_observer([this](const log::Record& record) {
            std::lock_guard lock(mutex_);
            records_.push_back(record);
        });
    }
    ~LogCapture() { log::remove_observer(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<log::Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    // Messages of one target, in order.
    std::vector<std::string> messages(std::string_view target) const {
        std::vector<std::string> out;
        for (const auto& r : records())
            if (r.target == target) out.push_back(r.message);
        return out;
    }
    bool contains(log::Level level, std::string_view target, std::string_view message) const {
        for (const auto& r : records())
            if (r.level == level && r.target == target && r.message == message) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<log::Record> records_;
    int id_ = 0;
};

}  // namespace vistrel::testing
