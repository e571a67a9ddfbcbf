/*
 * Chooses a PNG filter for each row of 4-byte pixels. RowFilter::filter writes the Sub, Up,
 * Average and Paeth residuals into a reused scratch buffer. It scores them and the unfiltered row
 * with cost_of, then copies the cheapest after its type byte. Residuals wrap modulo 256, which is
 * what PNG decoding expects.
 */
#include "image/row_filter.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace vistrel::image {

namespace {

constexpr std::size_t kPixelBytes = 4;

// |v| with v read as a signed byte: min(v, 256 - v).
inline std::uint32_t signed_magnitude(std::uint8_t v) {
    // For example, 0xFF scores 1 and 0x80 scores 128.
    return std::min<std::uint8_t>(v, static_cast<std::uint8_t>(-v));
}

// Sums signed_magnitude over n bytes. The scalar loop handles the last n mod 16 bytes, or every
// byte when SSE2 is absent, and gives the same total as the vector path.
std::uint64_t cost_of(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t total = 0;
    std::size_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    // 16 bytes at a time: min(v, -v) per byte, then one sum-of-absolute-differences against zero.
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // The 64-bit lanes cannot overflow in practice, since each 16-byte step adds at most 8 ×
        // 128 to each lane.
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
    }
    total = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; i < n; ++i) total += signed_magnitude(bytes[i]);
    return total;
}

// Each filter writes the residual of row[i] against its predictor; bytes left of the
// first pixel count as 0.
void sub(const std::uint8_t* __restrict row, std::uint8_t* __restrict out, std::size_t n) {
    // The first pixel has no left neighbour, so its residual is the byte itself.
    for (std::size_t i = 0; i < kPixelBytes && i < n; ++i) out[i] = row[i];
    for (std::size_t i = kPixelBytes; i < n; ++i) out[i] = row[i] - row[i - kPixelBytes];
}

void up(const std::uint8_t* __restrict prior, const std::uint8_t* __restrict row, std::uint8_t* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = row[i] - prior[i];
}

void average(const std::uint8_t* __restrict prior, const std::uint8_t* __restrict row, std::uint8_t* __restrict out, std::size_t n) {
    // The first pixel's left neighbour is 0, which leaves half the byte above as the predictor.
    for (std::size_t i = 0; i < kPixelBytes && i < n; ++i) out[i] = row[i] - (prior[i] >> 1);
    for (std::size_t i = kPixelBytes; i < n; ++i) {
        // The sum is taken in int, so 200 + 100 gives 150 rather than a wrapped 8-bit value.
        out[i] = row[i] - static_cast<std::uint8_t>((row[i - kPixelBytes] + prior[i]) >> 1);
    }
}

// 16-bit lanes hold every intermediate and let the loop run eight bytes per vector step.
inline std::uint8_t paeth_predictor(std::int16_t a, std::int16_t b, std::int16_t c) {
    // a is the left byte, b the byte above and c the upper-left byte. pa, pb and pc are the
    // distances of a, b and c from a + b - c. For example, a 10, b 20, c 15 gives pa 5, pb 5, pc
    // 0, so c wins; ties prefer a, then b.
    const std::int16_t pa = static_cast<std::int16_t>(std::abs(b - c));
    const std::int16_t pb = static_cast<std::int16_t>(std::abs(a - c));
    const std::int16_t pc = static_cast<std::int16_t>(std::abs(a + b - 2 * c));
    return static_cast<std::uint8_t>((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c));
}

void paeth(const std::uint8_t* __restrict prior, const std::uint8_t* __restrict row, std::uint8_t* __restrict out, std::size_t n) {
    // With a and c both 0 the predictor is the byte above.
    for (std::size_t i = 0; i < kPixelBytes && i < n; ++i) out[i] = row[i] - prior[i];
    for (std::size_t i = kPixelBytes; i < n; ++i) {
        out[i] = row[i] - paeth_predictor(row[i - kPixelBytes], prior[i], prior[i - kPixelBytes]);
    }
}

}  // namespace

// zero_row_ stands in for the row above the image's first row. candidates_ is overwritten on every
// call, so one RowFilter must not filter two rows at once.
RowFilter::RowFilter(std::size_t row_bytes)
    : row_bytes_(row_bytes), zero_row_(row_bytes, 0), candidates_(4 * row_bytes) {}

FilterType RowFilter::filter(const std::uint8_t* prior, const std::uint8_t* row, std::uint8_t* out) {
    const std::size_t n = row_bytes_;
    if (prior == nullptr) prior = zero_row_.data();
    std::uint8_t* const sub_row = candidates_.data();
    std::uint8_t* const up_row = sub_row + n;
    std::uint8_t* const average_row = up_row + n;
    std::uint8_t* const paeth_row = average_row + n;

    sub(row, sub_row, n);
    up(prior, row, up_row, n);
    average(prior, row, average_row, n);
    paeth(prior, row, paeth_row, n);

    const std::array<const std::uint8_t*, 5> outputs{row, sub_row, up_row, average_row, paeth_row};
    std::size_t best = 0;
    // The unfiltered row is type 0's candidate. The strict less-than below keeps the lower type on
    // ties.
    std::uint64_t best_cost = cost_of(row, n);
    for (std::size_t type = 1; type < outputs.size(); ++type) {
        const std::uint64_t cost = cost_of(outputs[type], n);
        if (cost < best_cost) {
            best = type;
            best_cost = cost;
        }
    }
    out[0] = static_cast<std::uint8_t>(best);
    std::memcpy(out + 1, outputs[best], n);
    return static_cast<FilterType>(best);
}

}  // namespace vistrel::image
