#pragma once
// A value behind its own mutex, reachable only through one locked access at a time.
#include <mutex>
#include <utility>

namespace vistrel::commands {

template <typename T>
class Guarded {
public:
    // Locks unconditionally, runs `access` on the value, releases. A lock that cannot be
    // taken throws std::system_error: inside a task that ends the task.
    template <typename F>
    decltype(auto) with(F&& access) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(access)(value_);
    }

    // Copies the value under the lock.
    T snapshot() {
        return with([](const T& value) { return value; });
    }

    // Empties a container under the lock.
    void clear() {
        with([](T& value) { value.clear(); });
    }

    // Replaces the value under the lock.
    void set(T value) {
        with([&](T& current) { current = std::move(value); });
    }

private:
    std::mutex mutex_;
    T value_{};
};

}  // namespace vistrel::commands
