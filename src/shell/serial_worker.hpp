#pragma once
// Runs jobs one at a time, in the order they were posted, on a thread of its own. Posting
// never waits, so a job stuck in a slow call delays only the jobs behind it, never the caller.
#include <functional>
#include <memory>

namespace vistrel::shell {

class SerialWorker {
public:
    SerialWorker();
    // Jobs not yet started are dropped. A job still running (stuck in a call that does not
    // return) is left to finish on its own: its thread is not waited for.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vistrel::shell
