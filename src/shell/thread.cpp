/*
 * Starts a pthread with a chosen stack size that runs a StackThread's work. The StackThread object
 * itself is the thread's argument, so the caller must keep it alive until join_thread, which joins
 * the thread and then destroys the object.
 */
#include "shell/thread.hpp"

#include <pthread.h>

#include <cstring>

namespace vistrel::shell {

struct StackThread::Native {
    pthread_t id{};
};

StackThread::StackThread(std::function<void()> w) : work(std::move(w)), native(std::make_unique<Native>()) {}
StackThread::~StackThread() = default;

namespace {
void* run(void* arg) {
    static_cast<StackThread*>(arg)->work();
    return nullptr;
}
}  // namespace

Result<std::unique_ptr<StackThread>> spawn_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
    auto thread = std::make_unique<StackThread>(std::move(work));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    if (rc == 0) rc = pthread_create(&thread->native->id, &attr, run, thread.get());
    pthread_attr_destroy(&attr);
    // pthread calls return their error code instead of setting errno, so rc goes to strerror; on
    // failure the unstarted thread object is destroyed here.
    if (rc != 0) return fail(std::strerror(rc));
    return thread;
}

void join_thread(std::unique_ptr<StackThread> thread) { pthread_join(thread->native->id, nullptr); }

}  // namespace vistrel::shell
