#include "display/CurveLanes.h"
#include "DisplayCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

struct LanesCase {
    std::string Name;
    Stretch::Curve Curve;
    bool InLanes = true; // the curve is worked out in lanes rather than value by value
};

void PrintTo(const LanesCase& given, std::ostream* out) {
    *out << given.Name;
}

class CurveLanesCurves : public ::testing::TestWithParam<LanesCase> {};

// Values from below the black point through the sky (where strong stretches bend hardest and a toe has its knee)
// and the highlights to beyond the maximum, densest near the black point, with NaN and the infinities.
std::vector<double> ValuesAcross(const Stretch::Curve& curve) {
    const double black = curve.Black * curve.Maximum;
    const double sky = curve.Median * curve.Maximum;
    std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  -5,
                                  0,
                                  curve.Maximum,
                                  1.5 * curve.Maximum};
    for (int i = 0; i <= 20000; ++i) {
        values.push_back(black + (sky - black) * 3 * i / 20000.0 - 1e-3);
        values.push_back(black * (1 + 1e-6 * i));
        values.push_back(curve.Maximum * i / 20000.0);
    }
    return values;
}

// In double precision the lanes give Stretch::Level's levels to within 10^-11 (both take the black point away from
// values close to it in double precision, and round differently); in single precision (the value a float, its
// position taken against the black point held in two floats) within 10^-5, a sixth of a 16-bit display word. Curves the
// lanes do not hold are read value by value, to the bit.
TEST_P(CurveLanesCurves, GiveTheCurvesLevels) {
    const LanesCase& given = GetParam();
    const CurveLanes lanes(given.Curve);
    EXPECT_EQ(lanes.ByValue(), !given.InLanes);
    EXPECT_EQ(lanes.SkyLevel(), Stretch::Level(given.Curve, Stretch::SkyOf(given.Curve)));
    const std::vector<double> values = ValuesAcross(given.Curve);
    for (std::size_t first = 0; first + 8 <= values.size(); first += 8) {
        Doubles4 four;
        std::memcpy(&four, values.data() + first, sizeof four);
        const Doubles4 levels = lanes.LevelFour(four);
        for (std::size_t k = 0; k < 4; ++k) {
            const double exact = Stretch::Level(given.Curve, values[first + k]);
            if (lanes.ByValue()) {
                ASSERT_TRUE(levels[k] == exact || (std::isnan(levels[k]) && std::isnan(exact))) << values[first + k];
            } else {
                ASSERT_NEAR(levels[k], exact, 1e-11) << values[first + k];
            }
        }
        if (lanes.ByValue()) {
            continue;
        }
        Floats8 eight;
        for (std::size_t k = 0; k < 8; ++k) {
            eight[k] = static_cast<float>(values[first + k]);
        }
        const Floats8 floatLevels = lanes.LevelAt(lanes.PositionEight(eight));
        for (std::size_t k = 0; k < 8; ++k) {
            ASSERT_NEAR(floatLevels[k], Stretch::Level(given.Curve, eight[k]), 1e-5) << eight[k];
        }
    }
}

// The rise of the level from the sky's keeps its relative accuracy in single precision however close to the sky a
// value lies, where a difference of two single-precision levels would keep none: against the exact double-precision
// rise, max(Level(sky + e) - Level(sky), 0) / max(e, 10^-9 Maximum), within a ten-thousandth of itself (and of
// that reference's own rounding); the level within 2 x 10^-6.
TEST_P(CurveLanesCurves, RiseFromTheSkyKeepsItsAccuracy) {
    const LanesCase& given = GetParam();
    const CurveLanes lanes(given.Curve);
    if (lanes.ByValue()) {
        GTEST_SKIP() << "the curve is read value by value";
    }
    const Stretch::Curve& curve = given.Curve;
    const double sky = Stretch::SkyOf(curve);
    const double skyLevel = Stretch::Level(curve, sky);
    const double span = curve.Maximum * (curve.White - curve.Black);
    std::vector<float> excesses;
    for (int i = -2000; i <= 2000; ++i) {
        excesses.push_back(static_cast<float>(span * 1e-3 * i / 2000.0));
        excesses.push_back(static_cast<float>(span * (i < 0 ? -1 : 1) * std::pow(10.0, -12 + std::abs(i) / 200.0)));
    }
    excesses.push_back(static_cast<float>(curve.Maximum));
    excesses.push_back(static_cast<float>(2 * curve.Maximum));
    for (std::size_t first = 0; first + 8 <= excesses.size(); first += 8) {
        Floats8 eight;
        for (std::size_t k = 0; k < 8; ++k) {
            eight[k] = excesses[first + k];
        }
        const CurveLanes::SkyRise rise = lanes.RiseEight(eight);
        for (std::size_t k = 0; k < 8; ++k) {
            const double excess = eight[k];
            const double level = Stretch::Level(curve, sky + excess);
            const double gain = std::max(level - skyLevel, 0.0) / std::max(excess, 1e-9 * curve.Maximum);
            ASSERT_NEAR(rise.Level[k], level, 2e-6) << excess;
            // The exact rise is itself off by a few units in the last place of the sky over the excess, where the
            // sky plus a tiny excess is rounded in double precision.
            if (excess == 0) {
                ASSERT_EQ(rise.Gain[k], 0);
                continue;
            }
            const double referenceError = 4 * std::numeric_limits<double>::epsilon() * sky / std::abs(excess);
            ASSERT_NEAR(rise.Gain[k], gain, (1e-4 + referenceError) * gain) << excess;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveLanesCurves,
    ::testing::Values(LanesCase{"StrongWithToe", testing::DisplayCurves::StrongWithToe},
                      // 16-bit data on a pedestal of 100,000 noises: a plain single-precision difference would lose the
                      // sky's distance from the black point.
                      LanesCase{"HighPedestal",
                                {.Maximum = 60000,
                                 .Black = 0.9,
                                 .Midtone = 0.0011,
                                 .White = 1,
                                 .Median = 0.90002,
                                 .Noise = 6.7e-6,
                                 .Beta = 0,
                                 .Toe = 1.04e-4}},
                      LanesCase{"MildToeKnee", testing::DisplayCurves::MildToeKnee},
                      LanesCase{"NoToe", {.Maximum = 4095, .Black = 0, .Midtone = 0.05, .White = 1, .Median = 0.1}},
                      // A bright sky: the balance above a half, as steep near white as the lanes allow.
                      LanesCase{"BrightSky",
                                {.Maximum = 60000,
                                 .Black = 0.5,
                                 .Midtone = 0.9,
                                 .White = 1,
                                 .Median = 0.6,
                                 .Noise = 0.01,
                                 .Beta = 0,
                                 .Toe = 0.05}},
                      LanesCase{"SteeperThanTheLanesHold",
                                {.Maximum = 60000, .Black = 0.5, .Midtone = 0.95, .White = 1, .Median = 0.6},
                                false},
                      LanesCase{"Hyperbolic", testing::DisplayCurves::Hyperbolic, false},
                      LanesCase{"NoRange", {.Maximum = 1, .Black = 0.5, .Midtone = 0.5, .White = 0.5}, false},
                      LanesCase{"NoScale", {.Maximum = 0, .Black = 0, .Midtone = 0.5, .White = 1}, false},
                      LanesCase{
                          "NaNScale",
                          {.Maximum = std::numeric_limits<double>::quiet_NaN(), .Black = 0, .Midtone = 0.5, .White = 1},
                          false}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
