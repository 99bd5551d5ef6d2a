#include "solve/Pattern.h"

#include "sky/Wcs.h"
#include "support/SolvePrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {

inline void PrintTo(const Pattern::Invariant& value, std::ostream* out) {
    *out << value.ToString();
}

namespace {

using ::testing::ElementsAre;
using Points = std::array<PixelPoint, 4>;

constexpr double Pi = std::numbers::pi;

// Four points spread over a 100-pixel square, each at least 15 pixels from the others, so that every pattern made
// of them is usable and no two distances from its centre tie.
Points RandomQuad(std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate(0, 100);
    while (true) {
        Points points;
        for (auto& p : points) {
            p = {coordinate(random), coordinate(random)};
        }
        const Pattern::Invariant invariant = Pattern::FromPoints(points);
        if (invariant.Valid && invariant.Ratios[0] > 0.15) {
            return points;
        }
    }
}

Points Transform(const Points& points, double angle, double scale, bool mirror, double dx, double dy) {
    Points moved;
    for (size_t i = 0; i < points.size(); ++i) {
        const double x = mirror ? -points[i].X : points[i].X;
        const double y = points[i].Y;
        moved[i] = {scale * (std::cos(angle) * x - std::sin(angle) * y) + dx,
                    scale * (std::sin(angle) * x + std::cos(angle) * y) + dy};
    }
    return moved;
}

void ExpectSameShape(const Pattern::Invariant& a, const Pattern::Invariant& b, double tolerance) {
    ASSERT_TRUE(a.Valid);
    ASSERT_TRUE(b.Valid);
    for (int i = 0; i < Pattern::RatioCount; ++i) {
        EXPECT_NEAR(a.Ratios[i], b.Ratios[i], tolerance) << "ratio " << i;
    }
    EXPECT_EQ(a.Order, b.Order);
}

TEST(Pattern, UnitSquareHasItsDiagonalAsLongestEdge) {
    const Points square = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const Pattern::Invariant invariant = Pattern::FromPoints(square);
    ASSERT_TRUE(invariant.Valid);
    const double side = 1 / std::sqrt(2.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(invariant.Ratios[i], side, 1e-15);
    }
    // The second diagonal ties with the first, the longest, and gives exactly 1.
    EXPECT_EQ(invariant.Ratios[4], 1.0);
    EXPECT_NEAR(invariant.Scale, std::sqrt(2.0), 1e-15);
    EXPECT_THAT(invariant.Order, ElementsAre(0u, 1u, 2u, 3u));
}

TEST(Pattern, OrderPutsThePointsNearestToTheCentreFirst) {
    // Centre (2.5, 1.625); distances 1.63, 2.98, 0.63, 3.50.
    const Points points = {{{2.5, 0}, {0, 0}, {3, 2}, {4.5, 4.5}}};
    const Pattern::Invariant invariant = Pattern::FromPoints(points);
    ASSERT_TRUE(invariant.Valid);
    EXPECT_THAT(invariant.Order, ElementsAre(2u, 0u, 1u, 3u));
}

struct UnusableCase {
    std::string Name;
    Points Corners;
};

class PatternUnusable : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(PatternUnusable, IsInvalidAndEmpty) {
    const Pattern::Invariant invariant = Pattern::FromPoints(GetParam().Corners);
    EXPECT_EQ(invariant, Pattern::Invariant{});
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Cases, PatternUnusable,
                         ::testing::Values(UnusableCase{"NearlyOnALine", {{{0, 0}, {10, 0}, {20, 0}, {15, 0.5}}}},
                                           UnusableCase{"TwoPointsCoincide", {{{0, 0}, {10, 0}, {10, 0}, {0, 10}}}},
                                           UnusableCase{"TwoPointsAlmostCoincide",
                                                        {{{0, 0}, {10, 0}, {10.4, 0}, {0, 10}}}},
                                           UnusableCase{"NaNCoordinate", {{{0, 0}, {10, 0}, {NaN, 5}, {0, 10}}}},
                                           UnusableCase{"InfiniteCoordinate", {{{0, 0}, {10, 0}, {Inf, 5}, {0, 10}}}},
                                           UnusableCase{"AllInOnePlace", {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}}}),
                         [](const auto& info) { return info.param.Name; });

TEST(Pattern, FewerThanFourPointsAreOutOfRange) {
    const std::vector<PixelPoint> three = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_THROW(Pattern::FromPoints(three), std::out_of_range);
    const std::vector<V3> vectors = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_THROW(Pattern::FromVectors(vectors), std::out_of_range);
    // Only the first four of more points count.
    const std::vector<PixelPoint> five = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {NaN, NaN}};
    EXPECT_TRUE(Pattern::FromPoints(five).Valid);
}

// Turning, scaling, moving and mirroring a pattern keeps its ratios, its bins, its key and its order.
TEST(Pattern, PicturePatternsSurviveRotationScaleAndMirror) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> angle(0, 2 * Pi);
    std::uniform_real_distribution<double> scale(0.05, 40);
    for (int trial = 0; trial < 200; ++trial) {
        const Points points = RandomQuad(random);
        const Pattern::Invariant original = Pattern::FromPoints(points);
        for (const bool mirror : {false, true}) {
            const double factor = scale(random);
            const Pattern::Invariant moved =
                Pattern::FromPoints(Transform(points, angle(random), factor, mirror, 500, -300));
            ExpectSameShape(original, moved, 1e-12);
            EXPECT_NEAR(moved.Scale, original.Scale * factor, original.Scale * factor * 1e-12);
            // Bins can differ only for a ratio within rounding of a bin edge, which random shapes avoid.
            EXPECT_EQ(Pattern::BinsOf(original.Ratios), Pattern::BinsOf(moved.Ratios));
            EXPECT_EQ(Pattern::HashBins(Pattern::BinsOf(original.Ratios)),
                      Pattern::HashBins(Pattern::BinsOf(moved.Ratios)));
        }
    }
}

V3 Rotate(const V3& v, const std::array<std::array<double, 3>, 3>& m) {
    return {m[0][0] * v.X + m[0][1] * v.Y + m[0][2] * v.Z, m[1][0] * v.X + m[1][1] * v.Y + m[1][2] * v.Z,
            m[2][0] * v.X + m[2][1] * v.Y + m[2][2] * v.Z};
}

// A pattern on the sky keeps its ratios wherever it is moved on the sphere and when it is mirrored, and a picture
// of it (a gnomonic projection of a small field, turned and scaled into pixels) has the same ratios to well within
// the solver's lookup tolerance.
TEST(Pattern, SkyPatternsMatchTheirPictures) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double fieldRad = 1.0 * Pi / 180;
    for (int trial = 0; trial < 100; ++trial) {
        const Points offsets = RandomQuad(random);
        const double ra0 = (unit(random) + 1) * Pi;
        const double dec0 = unit(random) * 1.3;
        std::array<V3, 4> vectors;
        for (int i = 0; i < 4; ++i) {
            const SkyPoint sky = Wcs::TanDeproject(ra0, dec0, (offsets[i].X - 50) / 100 * fieldRad,
                                                   (offsets[i].Y - 50) / 100 * fieldRad);
            vectors[i] = V3::FromRaDec(sky.Ra, sky.Dec);
        }
        const Pattern::Invariant sky = Pattern::FromVectors(vectors);

        // Moved elsewhere on the sphere by a rotation, and mirrored through the plane z = 0.
        const double a = unit(random) * Pi;
        const double b = unit(random) * Pi;
        // A turn by b about the X axis, then by a about the Z axis.
        const double ca = std::cos(a);
        const double sa = std::sin(a);
        const double cb = std::cos(b);
        const double sb = std::sin(b);
        const std::array<std::array<double, 3>, 3> turn = {
            {{ca, -sa * cb, sa * sb}, {sa, ca * cb, -ca * sb}, {0, sb, cb}}};
        std::array<V3, 4> moved;
        std::array<V3, 4> mirrored;
        for (int i = 0; i < 4; ++i) {
            moved[i] = Rotate(vectors[i], turn);
            mirrored[i] = {vectors[i].X, vectors[i].Y, -vectors[i].Z};
        }
        ExpectSameShape(sky, Pattern::FromVectors(moved), 1e-9);
        ExpectSameShape(sky, Pattern::FromVectors(mirrored), 1e-9);

        Points picture;
        const double turnAngle = unit(random) * Pi;
        for (int i = 0; i < 4; ++i) {
            const SkyPoint s = vectors[i].ToRaDec();
            const auto plane = Wcs::TanProject(ra0, dec0, s.Ra, s.Dec);
            ASSERT_TRUE(plane.has_value());
            const double x = plane->Xi / 4.8e-6;
            const double y = plane->Eta / 4.8e-6;
            picture[i] = {std::cos(turnAngle) * x - std::sin(turnAngle) * y + 2000,
                          std::sin(turnAngle) * x + std::cos(turnAngle) * y + 1500};
        }
        const Pattern::Invariant image = Pattern::FromPoints(picture);
        ASSERT_TRUE(image.Valid);
        for (int i = 0; i < Pattern::RatioCount; ++i) {
            EXPECT_NEAR(image.Ratios[i], sky.Ratios[i], 2e-4);
        }
        EXPECT_NEAR(image.Scale * 4.8e-6, sky.Scale, sky.Scale * 2e-4);
    }
}

TEST(Pattern, FourVectorsAroundTheSphereHaveNoCentre) {
    // The corners of a regular tetrahedron sum to zero: there is no centre to order the stars by.
    const double c = 1 / std::sqrt(3.0);
    const std::array<V3, 4> tetrahedron = {{{c, c, c}, {c, -c, -c}, {-c, c, -c}, {-c, -c, c}}};
    EXPECT_FALSE(Pattern::FromVectors(tetrahedron).Valid);
}

TEST(Pattern, BinsDivideTheRatioByTheBinWidth) {
    EXPECT_EQ(Pattern::BinOf(0.47), 46); // the nearest double to 0.47 divided by 0.01 is just below 47
    EXPECT_EQ(Pattern::BinOf(0.05), 5);
    EXPECT_EQ(Pattern::BinOf(0.4905), 49);
    EXPECT_EQ(Pattern::BinOf(0.999), 99);
    EXPECT_EQ(Pattern::BinOf(1.0), 99);
    EXPECT_EQ(Pattern::BinOf(7.5), 99);
    EXPECT_EQ(Pattern::BinOf(0.0), 0);
    EXPECT_EQ(Pattern::BinOf(-0.3), 0);
    EXPECT_EQ(Pattern::BinOf(NaN), 0);
    EXPECT_EQ(Pattern::BinOf(-Inf), 0);
    EXPECT_EQ(Pattern::BinOf(Inf), 99);
    EXPECT_EQ(Pattern::BinsOf({0.1, 0.2, 0.475, 0.7071, 1.0}), (Pattern::Bins{10, 20, 47, 70, 99}));
}

// Stored databases were keyed with these exact values: the packing and the mixing may never change.
TEST(Pattern, HashOfBinsIsFixed) {
    EXPECT_EQ(Pattern::HashBins(Pattern::Bins{12, 34, 56, 78, 99}), 0x082d99ccea15c877ull);
    EXPECT_EQ(Pattern::HashBins(Pattern::Bins{70, 70, 70, 70, 99}), 0x91025919227a4468ull);
    EXPECT_EQ(Pattern::HashBins(Pattern::Bins{0, 0, 0, 0, 0}), 0ull);
    // Only the low seven bits of each bin are packed.
    const std::array<std::uint8_t, 5> high = {12 | 0x80, 34, 56 | 0x80, 78, 99};
    EXPECT_EQ(Pattern::HashBins(high), 0x082d99ccea15c877ull);
}

TEST(Pattern, RatiosNearABinEdgeAreProbedInBothBins) {
    const auto firstBins = [](double ratio) {
        std::vector<int> bins;
        for (const Pattern::Bins& set : Pattern::ProbeBins({ratio, 0.555, 0.655, 0.755, 0.855}, 0.004)) {
            bins.push_back(set[0]);
            EXPECT_EQ(set[1], 55); // the other ratios sit mid-bin
        }
        return bins;
    };
    EXPECT_THAT(firstBins(0.4905), ElementsAre(49, 48));
    EXPECT_THAT(firstBins(0.4995), ElementsAre(49, 50));
    EXPECT_THAT(firstBins(0.495), ElementsAre(49));
    EXPECT_THAT(firstBins(0.0005), ElementsAre(0)); // no bin below 0
    EXPECT_THAT(firstBins(0.9905), ElementsAre(99, 98));
    EXPECT_THAT(firstBins(1.0), ElementsAre(99)); // 1 is a full bin width above bin 99's lower edge
}

TEST(Pattern, ProbesEveryCombinationOfNeighbouringBins) {
    const std::array<double, 5> midBin = {0.155, 0.255, 0.355, 0.455, 0.555};
    const auto one = Pattern::ProbeBins(midBin, 0.004);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], Pattern::BinsOf(midBin));

    const std::array<double, 5> allNearEdges = {0.1505, 0.2599, 0.3502, 0.4598, 0.5501};
    const auto sets = Pattern::ProbeBins(allNearEdges, 0.004);
    ASSERT_EQ(sets.size(), 32u);
    EXPECT_EQ(sets[0], Pattern::BinsOf(allNearEdges));
    EXPECT_EQ(sets[1], (Pattern::Bins{14, 25, 35, 45, 55})); // mask 1: the first listed ratio takes its neighbour
    EXPECT_EQ(sets[2], (Pattern::Bins{15, 26, 35, 45, 55}));
    EXPECT_EQ(sets[31], (Pattern::Bins{14, 26, 34, 46, 54}));
    EXPECT_EQ(std::set<Pattern::Bins>(sets.begin(), sets.end()).size(), 32u);
}

// A pattern measured with an error below the tolerance is always found: its true bins are among those probed.
TEST(Pattern, NoisyRatiosProbeTheTrueKey) {
    std::mt19937 random(99);
    std::uniform_real_distribution<double> ratio(0.05, 1.0);
    std::uniform_real_distribution<double> error(-0.0039, 0.0039);
    for (int trial = 0; trial < 5000; ++trial) {
        std::array<double, 5> truth;
        std::array<double, 5> measured;
        for (int i = 0; i < 5; ++i) {
            truth[i] = ratio(random);
            measured[i] = std::clamp(truth[i] + error(random), 0.0, 1.0);
        }
        const std::uint64_t key = Pattern::HashBins(Pattern::BinsOf(truth));
        std::vector<std::uint64_t> probed;
        for (const Pattern::Bins& bins : Pattern::ProbeBins(measured, 0.004)) {
            probed.push_back(Pattern::HashBins(bins));
        }
        EXPECT_NE(std::find(probed.begin(), probed.end(), key), probed.end()) << trial;
    }
}

} // namespace
} // namespace halvorn
