/*
 * Turns a range of image rows into one piece of a shared zlib stream. filter_rows filters each row
 * adaptively, and deflate_into compresses the result as raw deflate into a buffer sized up front.
 * compress_strip prepends the zlib header for the first strip, records the Adler-32 of the
 * filtered bytes, and computes in advance the CRC of every IDAT chunk its output will be cut into.
 */
#include "image/idat_strip.hpp"

#include <algorithm>
#include <span>

#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

#include "image/png_chunks.hpp"
#include "image/row_filter.hpp"

namespace vistrel::image {

namespace {

// zlib header: deflate with a 32 KiB window, "fastest" level hint, no dictionary.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
constexpr int kCompressionLevel = 1;
// Room for the sync-flush marker that the bound for a finished stream does not cover.
constexpr std::size_t kFlushMargin = 64;

// The output holds one filter-type byte plus width × 4 filtered bytes per row. For example, 10
// rows of a 100-pixel image give a stride of 401 and a size of 4010. size is an out-parameter
// because the buffer is returned without its length.
std::unique_ptr<std::uint8_t[]> filter_rows(const RgbaImage& image, StripRows rows, std::size_t& size) {
    const std::size_t row_bytes = std::size_t{image.width()} * 4;
    const std::size_t stride = row_bytes + 1;
    size = stride * (rows.end - rows.first);
    auto filtered = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    const std::uint8_t* const pixels = image.pixels().data();
    RowFilter filter(row_bytes);
    for (std::uint32_t row = rows.first; row < rows.end; ++row) {
        const std::uint8_t* current = pixels + row * row_bytes;
        // Only the image's top row has no row above. A strip starting at row 20 filters against
        // row 19 of the shared pixels, so strips filtered apart give the same bytes as one pass
        // over the whole image.
        filter.filter(row == 0 ? nullptr : current - row_bytes, current, filtered.get() + (row - rows.first) * stride);
    }
    return filtered;
}

// Returns the count of bytes written, or an error when the stream cannot be completed within
// output_capacity. Negative window bits select raw deflate, so neither a header nor an Adler
// trailer is written here.
Result<std::size_t> deflate_into(const std::uint8_t* input, std::size_t input_size, std::uint8_t* output,
                                 std::size_t output_capacity, bool closes_stream) {
    z_stream stream{};
    if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return fail("Não foi possível iniciar a compressão PNG");
    }
    stream.next_in = const_cast<Bytef*>(input);
    stream.next_out = output;
    // zlib counts in 32-bit units, so a huge strip goes through in slices.
    constexpr std::size_t kSlice = std::size_t{1} << 30;
    std::size_t input_left = input_size;
    std::size_t output_left = output_capacity;
    bool complete = false;
    int status = Z_OK;
    for (;;) {
        const bool final_input = input_left <= kSlice;
        stream.avail_in = static_cast<uInt>(std::min(input_left, kSlice));
        stream.avail_out = static_cast<uInt>(std::min(output_left, kSlice));
        const uInt offered_in = stream.avail_in;
        const uInt offered_out = stream.avail_out;
        // Slices before the last are fed without flushing. The last slice either finishes the
        // stream or sync-flushes, so the next strip's segment starts on a byte boundary.
        status = deflate(&stream, final_input ? (closes_stream ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
        const std::size_t consumed = offered_in - stream.avail_in;
        const std::size_t produced = offered_out - stream.avail_out;
        input_left -= consumed;
        output_left -= produced;
        if (closes_stream && status == Z_STREAM_END) {
            complete = true;
            break;
        }
        // A sync flush is whole once all input is taken and zlib left output room unused.
        if (!closes_stream && final_input && status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0) {
            complete = true;
            break;
        }
        // Stops on a zlib error, a full output buffer, or a call that made no progress. Each of
        // these leaves complete false.
        if (status == Z_STREAM_ERROR || output_left == 0 || (consumed == 0 && produced == 0)) break;
    }
    deflateEnd(&stream);
    if (!complete) return fail(fmt::format("A compressão PNG falhou (status zlib {})", status));
    return output_capacity - output_left;
}

// One CRC per kMaxIdatData slice. For example, 2.5 MiB of output gives three CRCs, for chunks of 1
// MiB, 1 MiB and 0.5 MiB; empty input gives none.
std::vector<std::uint32_t> idat_crcs(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint32_t> crcs;
    for (std::size_t offset = 0; offset < bytes.size(); offset += png::kMaxIdatData) {
        crcs.push_back(png::chunk_crc("IDAT", bytes.subspan(offset, std::min(png::kMaxIdatData, bytes.size() - offset))));
    }
    return crcs;
}

}  // namespace

Result<CompressedStrip> compress_strip(const RgbaImage& image, StripRows rows, bool opens_stream,
                                       bool closes_stream) {
    CompressedStrip strip;
    const auto filtered = filter_rows(image, rows, strip.filtered_size);
    // Starts from 1, the Adler-32 of no data, so the encoder can combine each strip's sum using
    // the filtered lengths.
    strip.adler = libdeflate_adler32(1, filtered.get(), strip.filtered_size);

    const std::size_t header = opens_stream ? sizeof kZlibHeader : 0;
    // With a null stream, deflateBound returns zlib's general worst case for this input length.
    const std::size_t capacity = header + deflateBound(nullptr, strip.filtered_size) + kFlushMargin;
    strip.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    // Copies zero bytes when this strip does not open the stream.
    std::copy_n(kZlibHeader, header, strip.bytes.get());
    auto deflated = deflate_into(filtered.get(), strip.filtered_size, strip.bytes.get() + header,
                                 capacity - header, closes_stream);
    if (!deflated) return fail(deflated.error());
    strip.size = header + *deflated;
    // The CRCs are computed here, inside this strip's part of the parallel job, so assembly only
    // copies bytes.
    strip.chunk_crcs = idat_crcs({strip.bytes.get(), strip.size});
    return strip;
}

}  // namespace vistrel::image
