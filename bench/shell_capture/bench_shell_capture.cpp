// One monitor's pixels from the X server into opaque RGBA: shared-memory copy plus conversion.
// Starts its own 3840x2160 Xvfb when DISPLAY is not set.
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "shell/gtk/screens.hpp"
#include "support/xvfb.hpp"

namespace {

std::unique_ptr<vistrel::shell::gtk::X11Screens> screens;

void BM_CaptureMonitor(benchmark::State& state) {
    const vistrel::shell::MonitorRecord monitor{"bench", 0, 0, static_cast<std::uint32_t>(state.range(0)),
                                                static_cast<std::uint32_t>(state.range(1)), 1.0f, true};
    for (auto _ : state) {
        auto pixels = screens->capture_monitor_image(monitor);
        if (!pixels) state.SkipWithError(pixels.error().c_str());
        benchmark::DoNotOptimize(pixels);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0) * state.range(1) * 4));
}
BENCHMARK(BM_CaptureMonitor)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const vistrel::bench::PrivateXvfb xvfb("3840x2160x24");
    benchmark::Initialize(&argc, argv);
    screens = std::make_unique<vistrel::shell::gtk::X11Screens>(std::getenv("DISPLAY"), 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    screens.reset();  // before its X server goes
    return 0;
}
