/*
 * Keeps, per window label, the listener ids for each event name and a bounded queue of events that
 * arrived with no listener. listen drains the matching held events, page_gone clears the listeners
 * but keeps the queue, and forget drops the window entry.
 */
#include "shell/page_events.hpp"

namespace vistrel::shell {

std::vector<Json> EventHub::listen(const std::string& label, const std::string& name, std::int64_t id) {
    auto& window = windows_[label];
    window.listeners[name].insert(id);
    std::vector<Json> due;
    std::deque<HeldEvent> kept;
    // Splits the queue while keeping the order of both the delivered and the remaining events.
    for (auto& event : window.held) {
        if (event.name == name)
            due.push_back(std::move(event.payload));
        else
            kept.push_back(std::move(event));
    }
    window.held = std::move(kept);
    return due;
}

void EventHub::unlisten(const std::string& label, const std::string& name, std::int64_t id) {
    auto window = windows_.find(label);
    if (window == windows_.end()) return;
    auto ids = window->second.listeners.find(name);
    if (ids == window->second.listeners.end()) return;
    ids->second.erase(id);
    // An empty set is erased, so listening turns false once the last id goes.
    if (ids->second.empty()) window->second.listeners.erase(ids);
}

bool EventHub::listening(const std::string& label, const std::string& name) const {
    auto window = windows_.find(label);
    return window != windows_.end() && window->second.listeners.count(name) > 0;
}

bool EventHub::deliver_or_hold(const std::string& label, const std::string& name, const Json& payload) {
    if (listening(label, name)) return true;
    auto& held = windows_[label].held;
    // At 64 held events the oldest is dropped before the new one is queued.
    if (held.size() == kHeldPerWindow) held.pop_front();
    held.push_back({name, payload});
    return false;
}

void EventHub::page_gone(const std::string& label) {
    auto window = windows_.find(label);
    if (window != windows_.end()) window->second.listeners.clear();
}

void EventHub::forget(const std::string& label) { windows_.erase(label); }

}  // namespace vistrel::shell
