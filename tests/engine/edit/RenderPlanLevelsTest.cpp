/*
 * Compares the level table inside a render plan with the exact stretch curve, over a dense sweep
 * of inputs for several curve shapes.
 */
#include "edit/RenderPlan.h"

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

class RenderPlanLevels : public ::testing::TestWithParam<CurveCase> {};

// The band loops read the fit from the plan's table: it must agree with the curve far below a 16-bit display step,
// the toe's corner included.
TEST_P(RenderPlanLevels, AgreeWithTheCurveEverywhere) {
    const Stretch::Curve& curve = GetParam().Curve;
    const RenderPlan plan = RenderPlan::Of(curve, LayerLook::Default(LayerKind::Sky), 3, LayerKind::Sky);
    // The table is dereferenced below, so a plan without one must end the test here.
    ASSERT_TRUE(plan.Levels);
    double worst = 0;
    // The sweep runs from -0.1 % to 120 % of the maximum in steps of a thousandth of a percent, so
    // inputs below and above the curve's range are compared as well.
    for (int i = -100; i <= 120'000; ++i) {
        const double value = curve.Maximum * i / 100'000.0;
        worst = std::max(worst, std::abs(plan.Levels->Level(value) - Stretch::Level(curve, value)));
    }
    // One 16-bit step is 1 / 65535, about 1.5e-5, so this allows roughly a fifteenth of a step.
    EXPECT_LT(worst, 1e-6);
    EXPECT_EQ(plan.Levels->Level(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The last two cases are degenerate: black equal to white leaves no range to divide by, and a
// maximum of 0 makes each swept value 0.
INSTANTIATE_TEST_SUITE_P(
    , RenderPlanLevels,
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
