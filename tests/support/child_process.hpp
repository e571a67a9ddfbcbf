#pragma once
// Runs part of a test in a forked child: for what must not touch the test process itself
// (another user id, resource limits). The child ends with _exit, so nothing of the parent's
// clean-up runs twice.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace vistrel::testing {

struct ChildOutcome {
    int status = -1;   // as waitpid gives it; -1 when no child could be run
    std::string text;  // what `body` returned

    bool ended_well() const { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs `body` in a child process and hands back the text it returns. A body that cannot go on
// ends the child with ::_exit and a status other than 0.
inline ChildOutcome run_in_child(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return {};
    }
    if (child == 0) {
        ::close(pipe_ends[0]);
        const std::string text = body();
        const bool written = ::write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe_ends[1]);
    ChildOutcome outcome;
    char buffer[256];
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) outcome.text.append(buffer, count);
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return outcome;
    }
    outcome.status = status;
    return outcome;
}

}  // namespace vistrel::testing
