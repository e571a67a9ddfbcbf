/*
 * Encodes an RgbaImage as PNG by splitting its rows into strips, compressing the strips in
 * parallel on the shared WorkerPool, and joining the results. plan_strips picks the strip
 * boundaries and compress_strip filters and deflates each strip. assemble then writes the
 * signature, IHDR, each strip's pre-cut IDAT chunks in row order, one IDAT holding the combined
 * Adler-32, and IEND. A failed strip or an allocation failure anywhere becomes an error result.
 */
#include "image/png_encoder.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include <fmt/format.h>
#include <zlib.h>

#include "image/idat_strip.hpp"
#include "image/png_chunks.hpp"
#include "image/worker_pool.hpp"

namespace vistrel::image {

namespace {

// PNG stores each dimension as a value of at most 2^31 - 1.
constexpr std::uint32_t kMaxDimension = std::numeric_limits<std::int32_t>::max();
// Below this much filtered data per strip, splitting costs more than it saves.
constexpr std::size_t kMinStripBytes = std::size_t{256} << 10;
// More strips than threads, so that a thread that drew easy rows picks up more.
constexpr std::size_t kStripsPerThread = 2;

// Requires height ≥ 1. For example, a 1000 × 1000 image with 8 threads has rows of 4001 bytes,
// 4001000 in total. That gives 15 strips by size and 16 by threads, so 15 strips of 67 rows, the
// last with 62. Rounding rows up can give fewer strips than wanted: 10 rows with 6 wanted gives 2
// rows each, so 5 strips.
std::vector<StripRows> plan_strips(const RgbaImage& image, std::size_t threads) {
    const std::size_t row_size = std::size_t{image.width()} * 4 + 1;
    const std::size_t by_size = std::max<std::size_t>(1, row_size * image.height() / kMinStripBytes);
    const std::size_t wanted = std::min({std::size_t{image.height()}, by_size, threads * kStripsPerThread});
    const std::uint32_t rows_per_strip = static_cast<std::uint32_t>((image.height() + wanted - 1) / wanted);
    std::vector<StripRows> strips;
    for (std::uint32_t first = 0; first < image.height(); first += rows_per_strip) {
        strips.push_back({first, std::min(image.height(), first + rows_per_strip)});
    }
    return strips;
}

std::vector<std::uint8_t> ihdr_data(const RgbaImage& image) {
    std::vector<std::uint8_t> data;
    png::append_u32(data, image.width());
    png::append_u32(data, image.height());
    data.insert(data.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, adaptive filtering, no interlace
    return data;
}

std::uint32_t combined_adler(const std::vector<CompressedStrip>& strips) {
    // Starts at 1, the Adler-32 of no data. Strips are combined in row order because the checksum
    // depends on byte positions.
    uLong adler = 1;
    for (const auto& strip : strips) {
        adler = adler32_combine64(adler, strip.adler, static_cast<z_off64_t>(strip.filtered_size));
    }
    return static_cast<std::uint32_t>(adler);
}

std::vector<std::uint8_t> assemble(const RgbaImage& image, const std::vector<CompressedStrip>& strips) {
    // The fixed part: the signature, 12 bytes of overhead each for IHDR, the trailer IDAT and
    // IEND, 13 bytes of IHDR data, and the 4-byte Adler-32.
    std::size_t total = png::kSignature.size() + 3 * png::kChunkOverhead + 13 + 4;
    for (const auto& strip : strips) {
        total += strip.size + strip.chunk_crcs.size() * png::kChunkOverhead;
    }
    std::vector<std::uint8_t> out;
    out.reserve(total);
    out.insert(out.end(), png::kSignature.begin(), png::kSignature.end());
    png::append_chunk(out, "IHDR", ihdr_data(image));
    for (const auto& strip : strips) {
        const std::span<const std::uint8_t> bytes{strip.bytes.get(), strip.size};
        for (std::size_t i = 0; i < strip.chunk_crcs.size(); ++i) {
            // The slices must use the same kMaxIdatData cut points, in the same order, that
            // idat_crcs hashed.
            const std::size_t offset = i * png::kMaxIdatData;
            png::append_chunk(out, "IDAT", bytes.subspan(offset, std::min(png::kMaxIdatData, bytes.size() - offset)),
                              strip.chunk_crcs[i]);
        }
    }
    // The zlib trailer goes last, in a chunk of its own: only now are all strips' checksums known.
    std::vector<std::uint8_t> trailer;
    png::append_u32(trailer, combined_adler(strips));
    png::append_chunk(out, "IDAT", trailer);
    png::append_chunk(out, "IEND", {});
    return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image) {
    if (image.width() == 0 || image.height() == 0) {
        return fail(fmt::format("Não é possível codificar uma imagem PNG de {}x{} pixels: os dois lados precisam ter ao menos 1",
                                image.width(), image.height()));
    }
    if (image.width() > kMaxDimension || image.height() > kMaxDimension) {
        return fail(fmt::format("Não é possível codificar uma imagem PNG de {}x{} pixels: um lado passa de {}",
                                image.width(), image.height(), kMaxDimension));
    }
    try {
        WorkerPool& pool = WorkerPool::shared();
        const auto plan = plan_strips(image, pool.concurrency());
        // Each part writes only its own slot, so no lock is needed. The optional provides a slot
        // before its result exists.
        std::vector<std::optional<Result<CompressedStrip>>> results(plan.size());
        pool.run(plan.size(), [&](std::size_t i) {
            // Only the first strip writes the zlib header and only the last finishes the stream; a
            // single strip does both.
            results[i] = compress_strip(image, plan[i], i == 0, i + 1 == plan.size());
        });
        std::vector<CompressedStrip> strips;
        strips.reserve(results.size());
        for (auto& result : results) {
            // Once run has returned, every slot is filled. The first failing strip in row order is
            // the one reported.
            if (!*result) return fail(result->error());
            strips.push_back(std::move(*result).value());
        }
        return assemble(image, strips);
    } catch (const std::bad_alloc&) {
        return fail(fmt::format("Memória insuficiente para codificar uma imagem PNG de {}x{} pixels", image.width(),
                                image.height()));
    }
}

}  // namespace vistrel::image
