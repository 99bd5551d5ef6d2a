/*
 * Checks the tree's nearest-point search on the unit sphere against a plain scan over the points.
 * BruteForce defines the expected answer: points within the angle, without the skipped index,
 * nearest first and ties by index. The second test fixes the results for empty and degenerate
 * questions.
 */
#include "solve/NeighbourTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>
#include <vector>

namespace halvorn {
namespace {

using ::testing::ElementsAre;

// The largest index, which none of the point sets here reaches, so nothing is skipped.
constexpr std::uint32_t NoPoint = std::numeric_limits<std::uint32_t>::max();

double Angle(const V3& a, const V3& b) {
    const V3 cross = V3::Cross(a, b);
    // The arctangent of cross length and dot product stays accurate at very small angles and near
    // half a turn, where an arccosine loses digits.
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b));
}

// The answer by looking at every point: nearest first, equal distances by index.
std::vector<std::uint32_t> BruteForce(const std::vector<V3>& points, const V3& query, int count, double maxAngle,
                                      std::uint32_t skip) {
    // The squared chord grows with the angle on the unit sphere, so it sorts by distance without a
    // root or arctangent.
    const auto chord2 = [&](std::uint32_t i) {
        const double dx = points[i].X - query.X;
        const double dy = points[i].Y - query.Y;
        const double dz = points[i].Z - query.Z;
        return dx * dx + dy * dy + dz * dz;
    };
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        if (i != skip && Angle(points[i], query) <= maxAngle) {
            order.push_back(i);
        }
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        // Falling back to the index leaves no two entries equal, so the order is unique even for
        // repeated points.
        return chord2(a) < chord2(b) || (chord2(a) == chord2(b) && a < b);
    });
    // The minimum only lets the list shrink; a bare resize to count would pad it with zeros, which
    // are valid indices.
    order.resize(std::min(order.size(), static_cast<size_t>(count)));
    return order;
}

TEST(NeighbourTree, AgreesWithLookingAtEveryPoint) {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> ra(0, 2 * std::numbers::pi);
    std::uniform_real_distribution<double> z(-1, 1);
    std::vector<V3> points;
    for (int i = 0; i < 5000; ++i) {
        // A uniform z gives equal areas equal numbers of points. A uniform declination would crowd
        // them at the poles.
        points.push_back(V3::FromRaDec(ra(random), std::asin(z(random))));
    }
    // Repeated points make ties, which must come out by index.
    points.push_back(points[10]);
    points.push_back(points[10]);
    const NeighbourTree tree(points);
    std::vector<std::uint32_t> nearest;
    for (int trial = 0; trial < 60; ++trial) {
        const std::uint32_t skip = trial % 2 == 0 ? static_cast<std::uint32_t>(trial) : NoPoint;
        // Trial 1 asks at the point stored three times and skips none, so indices 10, 5000 and
        // 5001 tie at distance 0.
        const V3 query = trial == 1 ? points[10] : V3::FromRaDec(ra(random), std::asin(z(random)));
        // Of 5000 points, a radius of 0.02 holds about 0.5 on average and 0.1 about 12, so either
        // the angle or the count may cut the list. 4.0 is more than pi and leaves only the count
        // as limit.
        for (const double maxAngle : {0.02, 0.1, 4.0}) {
            for (const int count : {1, 6, 40}) {
                tree.Nearest(query, count, maxAngle, skip, nearest);
                ASSERT_EQ(nearest, BruteForce(points, query, count, maxAngle, skip))
                    << "trial " << trial << " angle " << maxAngle << " count " << count;
            }
        }
    }
}

TEST(NeighbourTree, EmptyTreesAndEmptyQuestionsFindNothing) {
    // The 7 must disappear: Nearest replaces the contents of the vector instead of adding to them.
    std::vector<std::uint32_t> nearest = {7};
    NeighbourTree({}).Nearest(V3{1, 0, 0}, 5, 1.0, NoPoint, nearest);
    EXPECT_TRUE(nearest.empty());

    const std::vector<V3> points = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const NeighbourTree tree(points);
    tree.Nearest(V3{1, 0, 0}, 0, 1.0, NoPoint, nearest);
    EXPECT_TRUE(nearest.empty());
    tree.Nearest(V3{1, 0, 0}, 3, -1.0, NoPoint, nearest);
    EXPECT_TRUE(nearest.empty());
    tree.Nearest(V3{1, 0, 0}, 3, std::numeric_limits<double>::quiet_NaN(), NoPoint, nearest);
    EXPECT_TRUE(nearest.empty());
    // The limit is inclusive, so an angle of 0 still finds the point at the query itself.
    tree.Nearest(V3{1, 0, 0}, 3, 0.0, NoPoint, nearest);
    EXPECT_THAT(nearest, ElementsAre(0u));
    // Skips the point at the query and asks for more points than remain, with an angle beyond pi.
    tree.Nearest(V3{1, 0, 0}, 5, 10.0, 0, nearest);
    EXPECT_THAT(nearest, ElementsAre(1u, 2u)); // equally far: by index
}

} // namespace
} // namespace halvorn
