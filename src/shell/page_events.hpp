#pragma once
// Which event listeners the page of each window has registered, and the events sent to a
// window before its page listened for them. Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/types.hpp"

namespace vistrel::shell {

struct HeldEvent {
    std::string name;
    Json payload;
};

class EventHub {
public:
    // Held events beyond this many per window push out the oldest one.
    static constexpr std::size_t kHeldPerWindow = 64;

    // Records a listener; returns the held events of that name, in the order they were sent,
    // which the caller now delivers.
    std::vector<Json> listen(const std::string& label, const std::string& name, std::int64_t id);
    void unlisten(const std::string& label, const std::string& name, std::int64_t id);
    bool listening(const std::string& label, const std::string& name) const;

    // An event for one window: true when its page listens and it is to be delivered now;
    // otherwise it is held for that window.
    bool deliver_or_hold(const std::string& label, const std::string& name, const Json& payload);

    // The window's page is gone (replaced, or its process ended): its listeners go, its held events stay.
    void page_gone(const std::string& label);
    // The window has closed.
    void forget(const std::string& label);

private:
    struct Window {
        std::map<std::string, std::set<std::int64_t>> listeners;
        std::deque<HeldEvent> held;
    };
    std::map<std::string, Window> windows_;
};

}  // namespace vistrel::shell
