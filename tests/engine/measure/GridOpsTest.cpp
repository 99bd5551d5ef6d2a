/*
 * Checks the numeric helpers of GridOps against small inputs worked out by hand and against a
 * synthetic sky background. The percentile, median and linear solver tests use literal values. The
 * residual tests build their input in two steps: Pattern makes a reference grid, and Frame scales
 * it and adds a smooth sky and an optional patch of glow. FitResidual then has to explain all but
 * the patch. Both builders are deterministic and share Rows and Cols, with cells stored row by
 * row.
 */
#include "measure/GridOps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {
namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

struct PercentileCase {
    std::string Name;
    std::vector<double> Values;
    double Percent;
    double Expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PercentileCase.
void PrintTo(const PercentileCase& value, std::ostream* out) {
    *out << value.Name;
}

class GridOpsPercentileCases : public ::testing::TestWithParam<PercentileCase> {};

TEST_P(GridOpsPercentileCases, InterpolatesBetweenSortedValues) {
    EXPECT_DOUBLE_EQ(GridOps::Percentile(GetParam().Values, GetParam().Percent), GetParam().Expected);
}

// The rank is Percent / 100 * (count - 1), counted from zero. For 95 over four values it is 2.85,
// which lies 0.85 of the way from 3 to 4 and gives 3.85. A NaN takes the lowest place and still
// counts: NaN, 1, 2, 3 at 50 has rank 1.5, hence 1.5. GoogleTest needs each case name to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(GridOps, GridOpsPercentileCases,
                         ::testing::Values(PercentileCase{"NinetyFifthOfFour", {1, 2, 3, 4}, 95, 3.85},
                                           PercentileCase{"MedianOfUnsorted", {4, 1, 3, 2}, 50, 2.5},
                                           PercentileCase{"Lowest", {4, 1, 3, 2}, 0, 1},
                                           PercentileCase{"Highest", {4, 1, 3, 2}, 100, 4},
                                           PercentileCase{"One", {7}, 95, 7}, PercentileCase{"None", {}, 95, 0},
                                           PercentileCase{"NaNSortsLowest", {3, NotANumber, 1, 2}, 50, 1.5},
                                           PercentileCase{"PercentHeldTo100", {1, 2}, 250, 2}),
                         [](const ::testing::TestParamInfo<PercentileCase>& info) { return info.param.Name; });

TEST(GridOps, MedianTakesEachCellOverTheGrids) {
    const std::vector<Grid> odd{Grid::FromArray({1, 5, 9, 0}, 2, 2), Grid::FromArray({3, 4, 8, -1}, 2, 2),
                                Grid::FromArray({2, 6, 7, -2}, 2, 2)};
    EXPECT_EQ(GridOps::Median(odd), Grid::FromArray({2, 5, 8, -1}, 2, 2));
    const std::vector<Grid> even{Grid::FromArray({1, 5}, 1, 2), Grid::FromArray({2, 8}, 1, 2)};
    EXPECT_EQ(GridOps::Median(even), Grid::FromArray({1.5f, 6.5f}, 1, 2));
}

TEST(GridOps, MedianNeedsGridsOfOneSize) {
    EXPECT_THROW(GridOps::Median(std::vector<Grid>{}), std::invalid_argument);
    // Both grids hold two cells, so comparing cell counts alone would not tell them apart.
    const std::vector<Grid> mixed{Grid::FromArray({1, 2}, 1, 2), Grid::FromArray({1, 2}, 2, 1)};
    EXPECT_THROW(GridOps::Median(mixed), std::invalid_argument);
}

TEST(GridOps, SolvePivotsOnTheLargestValue) {
    // A zero on the diagonal needs a row exchange.
    const std::vector<double> solution =
        GridOps::Solve(std::vector<double>{0, 2, 1, 1, 1, 1, 2, 1, 0}, std::vector<double>{7, 6, 4});
    ASSERT_EQ(solution.size(), 3u);
    EXPECT_NEAR(solution[0], 1, 1e-12);
    EXPECT_NEAR(solution[1], 2, 1e-12);
    EXPECT_NEAR(solution[2], 3, 1e-12);
    // The second row is twice the first, so there is no unique solution and the result is all
    // zeros, even though these equations agree with each other.
    EXPECT_EQ(GridOps::Solve(std::vector<double>{1, 2, 2, 4}, std::vector<double>{1, 2}), (std::vector<double>{0, 0}));
    EXPECT_THROW(GridOps::Solve(std::vector<double>{1, 2, 3}, std::vector<double>{1, 2}), std::invalid_argument);
}

// The two sides differ, so a mix-up of rows and columns changes the result.
constexpr int Rows = 10;
constexpr int Cols = 12;

// A background pattern that no smooth surface explains: a vignetting bump and a ripple, as a session's median
// background map shows.
std::vector<float> Pattern() {
    std::vector<float> values;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            values.push_back(static_cast<float>(1000 + 40 * std::exp(-((r - 3) * (r - 3) + (c - 4) * (c - 4)) / 6.0) +
                                                5 * std::sin(1.3 * c) * std::cos(0.9 * r)));
        }
    }
    return values;
}

// A frame of the session: the pattern brighter and scaled, with a tilted, curved sky and a patch of glow of the
// given height centred on cell (7, 9).
std::vector<float> Frame(double glow) {
    const std::vector<float> pattern = Pattern();
    std::vector<float> values;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            // x and y run from -1 to 1 across the grid, so the tilt adds up to 8 at the side
            // columns and the curve takes away 5 at the top and bottom rows.
            const double x = (c - 5.5) / 5.5;
            const double y = (r - 4.5) / 4.5;
            const double patch = glow * std::exp(-((r - 7) * (r - 7) + (c - 9) * (c - 9)) / 1.5);
            values.push_back(static_cast<float>(1.2 * pattern[static_cast<std::size_t>(r * Cols + c)] + 30 + 8 * x -
                                                5 * y * y + patch));
        }
    }
    return values;
}

TEST(GridOps, FitResidualLeavesOnlyTheGlow) {
    const std::vector<double> residual = GridOps::FitResidual(Frame(25), Pattern(), Rows, Cols);
    ASSERT_EQ(residual.size(), static_cast<std::size_t>(Rows * Cols));
    EXPECT_GT(residual[7 * Cols + 9], 10);
    // The glow's faint skirt bends the fit a little: elsewhere the residual stays within 4 % of the glow's height.
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            // Leaves out the 5 x 5 block around the patch. Three cells from its centre the glow
            // has fallen to 25 * exp(-6), about 0.06.
            if (std::abs(r - 7) > 2 || std::abs(c - 9) > 2) {
                EXPECT_NEAR(residual[static_cast<std::size_t>(r * Cols + c)], 0, 1) << r << ", " << c;
            }
        }
    }
    // Without the glow the pattern, the tilt and the curve are all explained.
    for (const double value : GridOps::FitResidual(Frame(0), Pattern(), Rows, Cols)) {
        EXPECT_NEAR(value, 0, 0.05);
    }
}

TEST(GridOps, FitResidualIsUndefinedWhereEitherGridIs) {
    std::vector<float> frame = Frame(0);
    std::vector<float> reference = Pattern();
    frame[5] = std::numeric_limits<float>::quiet_NaN();
    reference[17] = std::numeric_limits<float>::infinity();
    const std::vector<double> residual = GridOps::FitResidual(frame, reference, Rows, Cols);
    EXPECT_TRUE(std::isnan(residual[5]));
    EXPECT_TRUE(std::isnan(residual[17]));
    // Cell 40 is row 3, column 4, the crest of the pattern's bump: undefined cells elsewhere must
    // not spoil the fit.
    EXPECT_NEAR(residual[40], 0, 0.05);
}

TEST(GridOps, FitResidualNeedsTwentyCellsAndAPattern) {
    // 20 valid cells spread over the grid are enough, 19 are not.
    const auto validCells = [](int count) {
        std::vector<float> frame = Frame(0);
        int kept = 0;
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Cols; ++c) {
                // The first test selects exactly 20 cells, four in each even row. The counter
                // moves only on those, because || stops at the first true operand. A count of 19
                // therefore drops just the last one, row 8, column 11.
                if ((r + 2 * c) % 6 != 0 || ++kept > count) {
                    frame[static_cast<std::size_t>(r * Cols + c)] = std::numeric_limits<float>::quiet_NaN();
                }
            }
        }
        return GridOps::FitResidual(frame, Pattern(), Rows, Cols);
    };
    // Cell 0 is among the kept ones, so its residual is defined.
    EXPECT_NEAR(validCells(20)[0], 0, 0.05);
    for (const double value : validCells(19)) {
        EXPECT_TRUE(std::isnan(value));
    }
    // A flat reference explains nothing beyond the smooth surface: no residual rather than the whole background.
    const std::vector<float> flat(static_cast<std::size_t>(Rows * Cols), 1000.0f);
    for (const double value : GridOps::FitResidual(Frame(25), flat, Rows, Cols)) {
        EXPECT_TRUE(std::isnan(value));
    }
    // 120 values cannot fill 10 x 13 cells.
    EXPECT_THROW(GridOps::FitResidual(Frame(0), Pattern(), Rows, Cols + 1), std::invalid_argument);
}

} // namespace
} // namespace halvorn
