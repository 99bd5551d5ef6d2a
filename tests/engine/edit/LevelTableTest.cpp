#include "edit/LevelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace halvorn {
namespace {

struct CurveCase {
    const char* Name;
    Stretch::Curve Curve;
};

class LevelTableCurves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(LevelTableCurves, AgreesWithTheCurveEverywhere) {
    const Stretch::Curve& curve = GetParam().Curve;
    const LevelTable table(curve);
    double worst = 0;
    for (int i = -100; i <= 120'000; ++i) {
        const double value = curve.Maximum * i / 100'000.0;
        worst = std::max(worst, std::abs(table(value) - Stretch::Level(curve, value)));
    }
    // The hyperbolic toe meets its arcsine branch at a corner, where a linear step errs most: 7e-5, a
    // fortieth of a display step (elsewhere the table is within a thirtieth of a 16-bit step).
    EXPECT_LT(worst, 1e-4);
    EXPECT_EQ(table(std::numeric_limits<double>::quiet_NaN()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , LevelTableCurves,
    ::testing::Values(
        CurveCase{"Hyperbolic", {.Maximum = 0.8, .Black = 0.04, .Midtone = 0.5, .White = 1, .Beta = 400, .Toe = 0.05}},
        CurveCase{"HyperbolicWithMidtone", {.Maximum = 2, .Black = 0.01, .Midtone = 0.3, .White = 0.9, .Beta = 60}},
        CurveCase{"SteepMidtoneWithToe", {.Maximum = 1, .Black = 0.02, .Midtone = 0.004, .White = 1, .Toe = 0.03}},
        CurveCase{"PlainMidtone", {.Maximum = 65535, .Black = 0.1, .Midtone = 0.25, .White = 0.95}},
        CurveCase{"NoRange", {.Maximum = 1, .Black = 0.5, .Midtone = 0.5, .White = 0.5}},
        CurveCase{"NoMaximum", {.Maximum = 0, .Black = 0, .Midtone = 0.5, .White = 1}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn
