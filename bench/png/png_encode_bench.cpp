// The program's PNG encoder beside single-threaded libpng and libspng, each at its fastest
// level with adaptive filtering, on synthetic 1080p and 4K desktop frames. "Time" is wall-clock
// time, "CPU" the whole process's (the program's encoder uses several threads); the counter
// "bytes" is the file size.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "image/png_encoder.hpp"
#include "reference_encoders.hpp"
#include "synthetic_frames.hpp"

namespace {

using vistrel::image::RgbaImage;
using Encoder = std::vector<std::uint8_t> (*)(const RgbaImage&);

// The value doubles as the first benchmark argument: kText is 0 and kPhoto is 1, matching the
// argument name text0_photo1.
enum Content { kText, kPhoto };

// Builds each frame once and keeps it in a static map for the rest of the run, so generating it is
// never timed; the returned reference stays valid because std::map never moves its elements.
const RgbaImage& frame(Content content, std::uint32_t width, std::uint32_t height) {
    static std::map<std::tuple<Content, std::uint32_t, std::uint32_t>, RgbaImage> frames;
    const auto key = std::make_tuple(content, width, height);
    auto found = frames.find(key);
    if (found == frames.end()) {
        auto made = content == kText ? vistrel::bench::text_like_frame(width, height)
                                     : vistrel::bench::photo_like_frame(width, height);
        found = frames.emplace(key, std::move(made)).first;
    }
    return found->second;
}

std::vector<std::uint8_t> encode_with_vistrel(const RgbaImage& image) {
    auto png = vistrel::image::encode_png(image);
    // A failed encode aborts the benchmark with an exception rather than timing an empty result.
    if (!png) throw std::runtime_error(png.error());
    return std::move(png).value();
}

void encode(benchmark::State& state, Encoder encoder) {
    const auto& image = frame(static_cast<Content>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                              static_cast<std::uint32_t>(state.range(2)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = encoder(image);
        // Only the final iteration's size reaches the counter.
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // Counts input RGBA bytes, not output: a 1920x1080 frame adds 1920*1080*4 = 8,294,400 bytes
    // per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixels().size()));
}

void frames(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"text0_photo1", "width", "height"});
    for (Content content : {kText, kPhoto}) {
        bench->Args({content, 1920, 1080});
        bench->Args({content, 3840, 2160});
    }
    // Seven repetitions, each running iterations for at least half a second, with only the
    // aggregates reported.
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(true);
}

// Each of the three families runs over the same four frames, giving twelve benchmarks.
BENCHMARK_CAPTURE(encode, vistrel, encode_with_vistrel)->Apply(frames);
BENCHMARK_CAPTURE(encode, libpng_fastest_adaptive, vistrel::bench::encode_with_libpng)->Apply(frames);
BENCHMARK_CAPTURE(encode, libspng_fastest_adaptive, vistrel::bench::encode_with_libspng)->Apply(frames);

}  // namespace

BENCHMARK_MAIN();
