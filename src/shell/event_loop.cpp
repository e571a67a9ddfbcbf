#include "shell/platform.hpp"

namespace vistrel::shell {

void EventLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;  // `work` dies here, telling whoever waits for it
        queue_.push_back(std::move(work));
        if (woken_) return;
        woken_ = true;
    }
    wake();
}

std::function<void()> EventLoop::next_work() {
    std::lock_guard lock(mutex_);
    // Work posted from now on wakes the loop again, also while this work runs a nested loop.
    woken_ = false;
    if (stopped_ || queue_.empty()) return {};
    auto work = std::move(queue_.front());
    queue_.pop_front();
    return work;
}

void EventLoop::stop() {
    std::deque<std::function<void()>> dropped;
    std::map<StopHookId, std::function<void()>> hooks;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        dropped.swap(queue_);
        hooks.swap(stop_hooks_);
    }
    dropped.clear();
    for (auto& [id, end] : hooks) end();
}

bool EventLoop::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

EventLoop::StopHookId EventLoop::add_stop_hook(std::function<void()> end) {
    std::lock_guard lock(mutex_);
    stop_hooks_.emplace(++last_hook_, std::move(end));
    return last_hook_;
}

void EventLoop::remove_stop_hook(StopHookId id) {
    std::lock_guard lock(mutex_);
    stop_hooks_.erase(id);
}

}  // namespace vistrel::shell
