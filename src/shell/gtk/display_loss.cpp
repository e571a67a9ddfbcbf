#include "shell/gtk/display_loss.hpp"

#include <unistd.h>

#include <atomic>

#include <X11/Xlib.h>
#include <fmt/format.h>

#include "log/log.hpp"

namespace vistrel::shell::gtk {
namespace {

int on_connection_lost(Display* display) {
    // Every connection to the server breaks at once, so other threads may get here too: one says it.
    static std::atomic_flag reported;
    if (reported.test_and_set()) {
        for (;;) pause();
    }
    log::error(log::kShell, fmt::format("a conexão com o display \"{}\" foi perdida (o servidor X terminou ou a "
                                        "fechou); o Vistrel se encerra com o código {}",
                                        DisplayString(display), kDisplayLostExitCode));
    // The toolkit's state is broken with its connection: no clean-up can run safely now.
    _exit(kDisplayLostExitCode);
}

}  // namespace

void report_display_loss() { XSetIOErrorHandler(on_connection_lost); }

}  // namespace vistrel::shell::gtk
