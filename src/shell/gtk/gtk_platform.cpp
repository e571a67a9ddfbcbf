#include "shell/gtk/gtk_platform.hpp"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "shell/gtk/desktop_facilities.hpp"
#include "shell/gtk/display_loss.hpp"
#include "shell/gtk/event_loop.hpp"
#include "shell/gtk/link_order.hpp"
#include "shell/gtk/process_environment.hpp"
#include "shell/gtk/screens.hpp"
#include "shell/gtk/single_instance.hpp"
#include "shell/gtk/window_system.hpp"

namespace vistrel::shell::gtk {
namespace {

std::string display_failure() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return "não foi possível abrir o display: a variável DISPLAY não está definida";
    return fmt::format("não foi possível abrir o display \"{}\": o servidor X não responde ou recusou a conexão", name);
}

int window_scale(GdkDisplay* display) {
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

// A capture's buffers are screen-sized (8 MiB at 1920x1080, 32 MiB at 3840x2160). The allocator
// would otherwise raise its threshold for mapping blocks of their own to their size and keep
// them in its heap once freed, where they stay: the web process grew by hundreds of megabytes
// over a few captures. With a fixed threshold each such block is unmapped when freed. The web
// and network processes inherit the setting through the environment.
void hand_large_blocks_back_at_once(ProcessEnvironment& environment) {
#if defined(__GLIBC__)
    constexpr int kOwnBlock = 4 << 20;
    mallopt(M_MMAP_THRESHOLD, kOwnBlock);
    environment.set("GLIBC_TUNABLES", fmt::format("glibc.malloc.mmap_threshold={}", kOwnBlock));
#endif
}

// Pages draw 2D canvases only: without WebKit's accelerated compositing the shared web process
// needs about half the memory. Without compositing neither GTK nor WebKit in this process has a
// use for the GL driver, yet both load it at start (tens of megabytes): GTK to pick GL-capable
// visuals, WebKit to find the render device and buffer formats for the web process.
void leave_gl_unloaded(ProcessEnvironment& environment) {
    environment.set("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    environment.set("GDK_GL", "disable");
    environment.set("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    environment.set("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null");
}

}  // namespace

Result<Platform> make_gtk_platform() {
    // Hotkeys, capture and window shapes are X11 work; under Wayland GTK goes through XWayland.
    gdk_set_allowed_backends("x11");
    ProcessEnvironment environment;
    leave_gl_unloaded(environment);
    hand_large_blocks_back_at_once(environment);
    if (loaded_first(library_loaded_first())) environment.adopt("LD_PRELOAD");
    if (!gtk_init_check(nullptr, nullptr)) return fail(display_failure());
    report_display_loss();  // after the toolkit's start, which sets a handler of its own
    GdkDisplay* display = gdk_display_get_default();

    Platform platform;
    auto loop = std::make_unique<GtkEventLoop>();
    platform.windows = std::make_unique<GtkWindowSystem>(*loop);
    platform.loop = std::move(loop);
    platform.screens = std::make_unique<X11Screens>(gdk_display_get_name(display), window_scale(display));
    platform.single_instance = std::make_unique<SocketSingleInstance>();
    add_desktop_facilities(platform, environment.added());
    return platform;
}

}  // namespace vistrel::shell::gtk
