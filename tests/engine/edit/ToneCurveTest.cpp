/*
 * Pins how ToneCurve turns arbitrary input points into a clean, ordered list from X 0 to 1, and
 * how evaluation, tables and edits build on that list. Comparing addresses of Points() shows where
 * curves share one list instead of holding equal copies. A closing randomised test checks that
 * rising points give rising tables and that a curve rebuilt from its own points is unchanged.
 */
#include "edit/ToneCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using Points = std::vector<CurvePoint>;

struct ConstructionCase {
    std::string Name;
    Points Input;
    Points Expected;
};

class ToneCurveConstruction : public ::testing::TestWithParam<ConstructionCase> {};

TEST_P(ToneCurveConstruction, BuildsTheExpectedPoints) {
    const ToneCurve curve(GetParam().Input);
    EXPECT_EQ(curve.Points(), GetParam().Expected);
}

// NearEndsPinned also arrives in descending X, so it needs sorting; its points lie 0.004 from the
// ends and become the ends, keeping their heights. NearPointsMerge keeps the first X, 0.3, with
// the later height, 0.6. A NaN X counts as 0, so that point replaces the left end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToneCurveConstruction,
    ::testing::Values(ConstructionCase{"Empty", {}, {{0, 0}, {1, 1}}},
                      ConstructionCase{"OnePoint", {{0.5, 0.8}}, {{0, 0}, {0.5, 0.8}, {1, 1}}},
                      ConstructionCase{"NearEndsPinned", {{0.996, 0.9}, {0.004, 0.1}}, {{0, 0.1}, {1, 0.9}}},
                      ConstructionCase{"NearPointsMerge", {{0.3, 0.2}, {0.303, 0.6}}, {{0, 0}, {0.3, 0.6}, {1, 1}}},
                      ConstructionCase{"EqualXLaterWins", {{0.3, 0.2}, {0.3, 0.6}}, {{0, 0}, {0.3, 0.6}, {1, 1}}},
                      ConstructionCase{"ClampedToLastPoint", {{1.7, -0.2}}, {{0, 0}, {1, 0}}},
                      ConstructionCase{"NaNReadsAsZero", {{NAN, 0.4}, {0.5, NAN}}, {{0, 0.4}, {0.5, 0}, {1, 1}}}),
    [](const auto& info) { return info.param.Name; });

TEST(ToneCurve, IdentityIsTwoExactEnds) {
    EXPECT_TRUE(ToneCurve(Points{}).IsIdentity());
    EXPECT_EQ(ToneCurve(Points{}), ToneCurve::Identity());
    EXPECT_TRUE(ToneCurve().IsIdentity());
    // Equal addresses mean that a default curve hands out the identity's own point list.
    EXPECT_EQ(&ToneCurve().Points(), &ToneCurve::Identity().Points());
    // Identity has no tolerance, and a middle point on the diagonal also ends it, although the
    // line drawn is the same.
    EXPECT_FALSE(ToneCurve(Points{{0, 0}, {1, 0.999}}).IsIdentity());
    EXPECT_FALSE(ToneCurve(Points{{0, 0}, {0.5, 0.5}, {1, 1}}).IsIdentity());
}

TEST(ToneCurve, EvaluatesLinesEndsAndKeepsExtremes) {
    // At 0.25 the line gives 0.2 + 0.25 x 0.4 = 0.3. Outside 0 to 1 the end heights hold; the line
    // is not extended.
    const ToneCurve line(Points{{0, 0.2}, {1, 0.6}});
    EXPECT_DOUBLE_EQ(line.Evaluate(0.25), 0.3);
    EXPECT_DOUBLE_EQ(line.Evaluate(-0.2), 0.2);
    EXPECT_DOUBLE_EQ(line.Evaluate(1.3), 0.6);

    const ToneCurve peak(Points{{0, 0}, {0.5, 0.9}, {1, 0.5}});
    // The slope turns from +1.8 to -0.8 at the middle point. A tangent of 0 there keeps the curve
    // from overshooting 0.9.
    EXPECT_EQ(peak.Slopes()[1], 0.0);
    for (int j = 0; j <= 1000; ++j) {
        EXPECT_LE(peak.Evaluate(j / 1000.0), 0.9);
    }
}

TEST(ToneCurve, BuildsTablesWithEndValues) {
    const ToneCurve curve(Points{{0, 0.1}, {0.4, 0.7}, {1, 0.8}});
    const std::vector<float> lut = curve.BuildLut(4096);
    // Both ends are included, so 4096 steps give 4097 entries and entry j belongs to X = j / 4096.
    ASSERT_EQ(lut.size(), 4097u);
    EXPECT_FLOAT_EQ(lut[0], 0.1f);
    EXPECT_FLOAT_EQ(lut[4096], 0.8f);
    EXPECT_FLOAT_EQ(lut[1000], static_cast<float>(curve.Evaluate(1000 / 4096.0)));

    const std::vector<float> identity = ToneCurve::Identity().BuildLut(4096);
    for (int j = 0; j <= 4096; ++j) {
        // Exact equality is fair here, because dividing by a power of two loses nothing in a
        // float.
        ASSERT_EQ(identity[j], static_cast<float>(j) / 4096.0f);
    }
}

TEST(ToneCurve, EditsKeepTheirBounds) {
    const ToneCurve curve(Points{{0, 0}, {0.3, 0.4}, {0.6, 0.7}, {1, 1}});
    // An end point moves only in height. An inner one stops 0.005 short of its neighbour: asked
    // for 0.9, point 1 halts at 0.595, before 0.6.
    EXPECT_EQ(curve.WithMoved(3, {0.5, 0.7}).Points().back(), (CurvePoint{1, 0.7}));
    EXPECT_EQ(curve.WithMoved(1, {0.9, 0.5}).Points()[1], (CurvePoint{0.6 - 0.005, 0.5}));
    EXPECT_THROW(curve.WithMoved(4, {0.5, 0.5}), std::out_of_range);

    // Removing an end or a point that does not exist changes nothing and keeps the same list,
    // whereas moving a missing point throws.
    EXPECT_EQ(&curve.WithoutPoint(0).Points(), &curve.Points());
    EXPECT_EQ(&curve.WithoutPoint(3).Points(), &curve.Points());
    EXPECT_EQ(&curve.WithoutPoint(9).Points(), &curve.Points());
    EXPECT_EQ(curve.WithoutPoint(1).Points(), (Points{{0, 0}, {0.6, 0.7}, {1, 1}}));

    EXPECT_EQ(curve.WithPoint({0.3, 0.9}).Points()[1], (CurvePoint{0.3, 0.9}));
    // A new point just left of an existing one keeps its own X and takes the later (existing) point's height.
    EXPECT_EQ(curve.WithPoint({0.297, 0.1}).Points(), (Points{{0, 0}, {0.297, 0.4}, {0.6, 0.7}, {1, 1}}));
}

TEST(ToneCurve, RandomMonotoneCurvesGiveMonotoneTablesAndRebuildFromTheirPoints) {
    std::mt19937 random(27);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> xs(2 + trial % 6);
        std::vector<double> ys(xs.size());
        for (std::size_t k = 0; k < xs.size(); ++k) {
            xs[k] = unit(random);
            ys[k] = unit(random);
        }
        // Sorting both lists separately pairs the smallest X with the smallest height, so the
        // points never fall.
        std::sort(ys.begin(), ys.end());
        std::sort(xs.begin(), xs.end());
        Points points;
        for (std::size_t k = 0; k < xs.size(); ++k) {
            points.push_back({xs[k], ys[k]});
        }
        const ToneCurve curve(points);
        const std::vector<float> lut = curve.BuildLut(1024);
        for (std::size_t j = 1; j < lut.size(); ++j) {
            ASSERT_GE(lut[j], lut[j - 1]) << curve.ToString();
            ASSERT_GE(lut[j], 0.0f);
            ASSERT_LE(lut[j], 1.0f);
        }
        // Cleaning up points that are already clean must change nothing, in the hash as well.
        EXPECT_EQ(ToneCurve(curve.Points()), curve);
        EXPECT_EQ(ToneCurve(curve.Points()).Hash(), curve.Hash());
    }
}

} // namespace
} // namespace halvorn
