#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "image/row_filter.hpp"

using vistrel::image::FilterType;
using vistrel::image::RowFilter;

namespace {

using Pixel = std::function<std::uint8_t(std::uint32_t x, std::uint32_t y, int channel)>;

std::vector<std::uint8_t> row_of(std::uint32_t width, std::uint32_t y, const Pixel& pixel) {
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) row.push_back(pixel(x, y, c));
    }
    return row;
}

struct FilterCase {
    const char* name;
    Pixel pixel;
    FilterType first_row;   // against a row of zeros
    FilterType later_rows;  // row 5 against row 4
};

class RowFilterChoice : public ::testing::TestWithParam<FilterCase> {};

}  // namespace

// Each row's winner is the filter with the smallest sum of |byte as signed|; these patterns
// make one filter clearly cheapest (or tie, where the lower type number wins).
TEST_P(RowFilterChoice, PicksTheFilterWithTheSmallestOutput) {
    const auto& c = GetParam();
    constexpr std::uint32_t kWidth = 64;
    RowFilter filter(kWidth * 4);
    std::vector<std::uint8_t> out(kWidth * 4 + 1);

    const auto row0 = row_of(kWidth, 0, c.pixel);
    EXPECT_EQ(filter.filter(nullptr, row0.data(), out.data()), c.first_row);
    EXPECT_EQ(out[0], static_cast<std::uint8_t>(c.first_row));

    const auto row4 = row_of(kWidth, 4, c.pixel);
    const auto row5 = row_of(kWidth, 5, c.pixel);
    EXPECT_EQ(filter.filter(row4.data(), row5.data(), out.data()), c.later_rows);
    EXPECT_EQ(out[0], static_cast<std::uint8_t>(c.later_rows));
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RowFilterChoice,
    ::testing::Values(
        // The same ramp in every row: Sub and Paeth tie on the first row, Up is all zeros after.
        FilterCase{"RepeatedRamp", [](auto x, auto, int) { return std::uint8_t(x * 3); }, FilterType::Sub,
                   FilterType::Up},
        // Alternating dark pixels (0 and 2): raw bytes are the smallest; each row is the first
        // row shifted, so Up sees the full swing while None stays small.
        FilterCase{"SmallValues", [](auto x, auto y, int) { return std::uint8_t(((x + y) % 2) * 2); },
                   FilterType::None, FilterType::None},
        // Blocks of 8 columns in two shades plus a slow ramp down: only Paeth follows both edges.
        FilterCase{"BlocksOnARamp",
                   [](auto x, auto y, int) { return std::uint8_t(40 * ((x / 8) % 2) + 2 * y); },
                   FilterType::Sub, FilterType::Paeth},
        // Below the first row every byte is the mean of its left and upper neighbours, rounded
        // down (0 left of the first pixel): Average predicts each exactly. The first row steps
        // by 37, which Sub follows exactly.
        FilterCase{"MeanOfNeighbours",
                   [](auto x, auto y, int) {
                       static const std::vector<std::vector<int>> grid = [] {
                           std::vector<std::vector<int>> g(8, std::vector<int>(64));
                           for (int i = 0; i < 64; ++i) g[0][i] = (i * 37) % 256;
                           for (int r = 1; r < 8; ++r) {
                               g[r][0] = g[r - 1][0] / 2;
                               for (int i = 1; i < 64; ++i) g[r][i] = (g[r][i - 1] + g[r - 1][i]) / 2;
                           }
                           return g;
                       }();
                       return std::uint8_t(grid[y][x]);
                   },
                   FilterType::Sub, FilterType::Average}),
    [](const auto& info) { return std::string(info.param.name); });
