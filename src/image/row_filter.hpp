#pragma once
// Adaptive PNG row filtering for 4-byte pixels: every row is tried with the five filter
// types and gets the one whose output has the smallest sum of absolute values, each byte
// read as a signed number; a tie goes to the lower type number.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrel::image {

enum class FilterType : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

class RowFilter {
public:
    explicit RowFilter(std::size_t row_bytes);

    // Writes the filter type byte and then the row_bytes filtered bytes to `out`.
    // `prior` is the row above, or nullptr for the first row of the image.
    FilterType filter(const std::uint8_t* prior, const std::uint8_t* row, std::uint8_t* out);

private:
    std::size_t row_bytes_;
    std::vector<std::uint8_t> zero_row_;
    std::vector<std::uint8_t> candidates_;  // one row each for Sub, Up, Average, Paeth
};

}  // namespace vistrel::image
