#pragma once
// Benchmarks that need an X server start their own Xvfb when DISPLAY is not set.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vistrel::bench {

class PrivateXvfb {
public:
    explicit PrivateXvfb(const char* screen = "1280x800x24") {
        if (std::getenv("DISPLAY")) return;
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            close(pipe_fds[0]);
            std::freopen("/dev/null", "w", stderr);  // it reports each display number it finds taken
            const std::string fd = std::to_string(pipe_fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_fds[1]);
        std::string number;
        char c;
        while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipe_fds[0]);
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~PrivateXvfb() {
        if (child_ <= 0) return;
        kill(child_, SIGTERM);
        waitpid(child_, nullptr, 0);
    }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

private:
    pid_t child_ = -1;
};

}  // namespace vistrel::bench
