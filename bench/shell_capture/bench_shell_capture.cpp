// One monitor's pixels from the X server: into opaque RGBA (shared-memory copy plus conversion),
// and onto the screen beneath a window, darkened, as the backend shows a capture before its page
// has drawn it (each timed until the X server has drawn it). Starts its own 3840x2160 Xvfb when
// DISPLAY is not set.
#include <cstdlib>
#include <memory>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "shell/gtk/screen_capture.hpp"
#include "shell/gtk/screens.hpp"
#include "shell/gtk/window_backdrop.hpp"
#include "support/xvfb.hpp"

namespace {

using namespace vistrel::shell::gtk;

constexpr double kDim = 0.45;

std::unique_ptr<X11Screens> screens;

vistrel::shell::MonitorRecord monitor_of(const benchmark::State& state) {
    return {"bench", 0, 0, static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
            1.0f, true};
}

void count_pixels(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0) * state.range(1) * 4));
}

void BM_CaptureMonitor(benchmark::State& state) {
    const auto monitor = monitor_of(state);
    for (auto _ : state) {
        auto pixels = screens->capture_monitor_image(monitor);
        if (!pixels) state.SkipWithError(pixels.error().c_str());
        benchmark::DoNotOptimize(pixels);
    }
    count_pixels(state);
}

// A mapped transparent window of the monitor's size, as an overlay is.
class ShownWindow {
public:
    explicit ShownWindow(const vistrel::shell::MonitorRecord& monitor) : widget_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gdk_screen_get_default())) gtk_widget_set_visual(widget_, rgba);
        gtk_window_set_decorated(GTK_WINDOW(widget_), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(widget_), static_cast<int>(monitor.width),
                                    static_cast<int>(monitor.height));
        gtk_widget_show(widget_);
        while (gtk_events_pending()) gtk_main_iteration();
    }
    ~ShownWindow() { gtk_widget_destroy(widget_); }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    GdkWindow* window() const { return gtk_widget_get_window(widget_); }
    // Until the server has done everything asked of it.
    void sync() const { XSync(GDK_WINDOW_XDISPLAY(window()), False); }

private:
    GtkWidget* widget_;
};

void show(benchmark::State& state, const ShownWindow& shown, const ServerPicture& picture) {
    auto backdrop = WindowBackdrop::make(shown.window(), picture, kDim);
    if (!backdrop) return state.SkipWithError("the server cannot draw the picture");
    backdrop->install(shown.window());
    shown.sync();
}

// What the backend does on a capture: read on the windows' display, shown at once, then RGBA.
void BM_CaptureBeneathWindow(benchmark::State& state) {
    const auto monitor = monitor_of(state);
    const ShownWindow shown(monitor);
    RootCapture reader(GDK_WINDOW_XDISPLAY(shown.window()));
    for (auto _ : state) {
        auto grab = reader.read(monitor.x, monitor.y, monitor.width, monitor.height);
        if (!grab) return state.SkipWithError(grab.error().c_str());
        show(state, shown, **grab);
        benchmark::DoNotOptimize(reader.take_rgba());
    }
    count_pixels(state);
}

BENCHMARK(BM_CaptureMonitor)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureBeneathWindow)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const vistrel::bench::PrivateXvfb xvfb("3840x2160x24");
    benchmark::Initialize(&argc, argv);
    gtk_init(nullptr, nullptr);
    screens = std::make_unique<X11Screens>(std::getenv("DISPLAY"), 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    screens.reset();  // before its X server goes
    return 0;
}
