#include "display/StretchTable.h"
#include "DisplayCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace halvorn {
namespace {

struct CurveCase {
    std::string Name;
    Stretch::Curve Curve;
};

class StretchTableCurves : public ::testing::TestWithParam<CurveCase> {};

// The table stands in for Stretch::Level over a whole picture: every level within a ten-thousandth of a 16-bit
// word of the curve's, from below the black point through the sky (where strong stretches bend hardest), a toe's
// knee and the highlights to beyond the maximum, and NaN and the infinities as Level reads them.
TEST_P(StretchTableCurves, GivesTheCurvesLevels) {
    const Stretch::Curve& curve = GetParam().Curve;
    const StretchTable table(curve);
    std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  -5,
                                  0,
                                  curve.Maximum,
                                  curve.Maximum * 1.5};
    // Dense steps across the sky region and sparser ones over the whole range.
    for (int i = 0; i <= 20000; ++i) {
        const double black = curve.Black * curve.Maximum;
        values.push_back(black + (curve.Median * curve.Maximum - black) * 3 * i / 20000.0 - 1e-3);
        values.push_back(curve.Maximum * i / 20000.0);
    }
    for (const double value : values) {
        const double exact = Stretch::Level(curve, value);
        const double read = table.Level(value);
        ASSERT_NEAR(read, exact, 1e-4 / 65535) << value;
    }
    EXPECT_LT(table.ExactSteps(), table.Steps() / 10);

    // Four values read at once in vector lanes give Level's bits, whichever mix of table, exact curve and black
    // the four lanes hold.
    for (std::size_t first = 0; first + 4 <= values.size(); first += 3) {
        Doubles4 lanes;
        std::memcpy(&lanes, values.data() + first, sizeof lanes);
        const Doubles4 levels = table.LevelFour(lanes);
        for (std::size_t k = 0; k < 4; ++k) {
            const double one = table.Level(values[first + k]);
            const double four = levels[k];
            ASSERT_EQ(0, std::memcmp(&four, &one, sizeof one)) << values[first + k];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StretchTableCurves,
                         ::testing::Values(CurveCase{"StrongWithToe", testing::DisplayCurves::StrongWithToe},
                                           CurveCase{"MildToeKnee", testing::DisplayCurves::MildToeKnee},
                                           CurveCase{"Hyperbolic", testing::DisplayCurves::Hyperbolic},
                                           CurveCase{"HyperbolicWithMidtone",
                                                     {.Maximum = 1,
                                                      .Black = 0,
                                                      .Midtone = 0.3,
                                                      .White = 1,
                                                      .Median = 0.1,
                                                      .Noise = 0.01,
                                                      .Beta = 20,
                                                      .Toe = 0}}),
                         [](const auto& info) { return info.param.Name; });

// A row of colour pixels is levelled four at a time; each must get what LevelRgb gives it alone, to the bit: sky
// pixels that keep their plain levels, faint ones blended in part, bright ones rolled off, saturated ones, and
// samples that are not numbers.
TEST_P(StretchTableCurves, ARowOfColoursGetsLevelRgbToTheBit) {
    const Stretch::Curve& curve = GetParam().Curve;
    const StretchTable table(curve);
    const double sky = Stretch::SkyOf(curve);
    const double noise = curve.Noise * curve.Maximum;
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 0.0f, -1.0f};
    std::vector<float> red, green, blue;
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / (1 << 24);
    };
    for (int i = 0; i < 4003; ++i) {
        const double kind = next();
        // Mostly sky and faint signal a few noises above it, some stars up to past the maximum, a few specials.
        const double base = kind < 0.7 ? sky + (next() - 0.3) * 12 * noise : sky + next() * 1.3 * curve.Maximum;
        const auto channel = [&] {
            const double spread = kind < 0.7 ? noise : 0.3 * base;
            return static_cast<float>(base + (next() - 0.5) * spread);
        };
        red.push_back(channel());
        green.push_back(channel());
        blue.push_back(kind > 0.995 ? specials[i % 5] : channel());
    }
    for (const double keep : {0.55, 1.0}) {
        std::vector<Stretch::Rgb> row(red.size());
        Stretch::LevelRgbRow(table, red, green, blue, keep, row);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const Stretch::Rgb alone = Stretch::LevelRgb(table, red[i], green[i], blue[i], keep, 0, 1, 1, 1);
            ASSERT_EQ(0, std::memcmp(&row[i], &alone, sizeof alone))
                << i << ": " << red[i] << " " << green[i] << " " << blue[i] << " gives " << row[i].ToString()
                << " alone " << alone.ToString();
        }
    }
}

// Curves built by hand need not have a range or a scale; the table then reads the curve itself.
TEST(StretchTable, CurvesWithoutARangeAreReadExactly) {
    const std::vector<Stretch::Curve> curves = {
        {.Maximum = 1, .Black = 0.5, .Midtone = 0.5, .White = 0.5},
        {.Maximum = 0, .Black = 0, .Midtone = 0.5, .White = 1},
        {.Maximum = std::numeric_limits<double>::denorm_min(), .Black = 0, .Midtone = 0.5, .White = 1},
        {.Maximum = std::numeric_limits<double>::quiet_NaN(), .Black = 0, .Midtone = 0.5, .White = 1}};
    for (const Stretch::Curve& curve : curves) {
        const StretchTable table(curve);
        for (const double value : {-1.0, 0.0, 0.25, 0.5, 0.75, 1.0, 2.0}) {
            const double exact = Stretch::Level(curve, value);
            const double read = table.Level(value);
            EXPECT_TRUE(read == exact || (std::isnan(read) && std::isnan(exact))) << curve.ToString() << " " << value;
        }
    }
}

} // namespace
} // namespace halvorn
