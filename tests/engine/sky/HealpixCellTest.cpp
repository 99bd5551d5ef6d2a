/*
 * Checks the step from a direction to its cell number against the opposite step, from a cell to
 * its centre. Low orders are covered cell by cell, high ones by random samples with fixed seeds,
 * so a failure can be repeated.
 */
#include "sky/HealpixCell.h"

#include "sky/Healpix.h"
#include "support/SolvePrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <stdexcept>

namespace halvorn {
namespace {

constexpr double Pi = std::numbers::pi;

// The arc tangent of cross and dot product stays accurate for tiny angles, where an arc cosine
// loses digits, and does not need unit vectors.
double Angle(const V3& a, const V3& b) {
    const V3 cross = V3::Cross(a, b);
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b));
}

TEST(HealpixCell, EveryCellCentreLiesInItsOwnCell) {
    for (int order = 0; order <= 5; ++order) {
        // Twelve faces of 4^order cells each: 12 at order 0 and 12288 at order 5.
        const std::int64_t cells = std::int64_t{12} << (2 * order);
        for (std::int64_t cell = 0; cell < cells; ++cell) {
            ASSERT_EQ(HealpixCell::Of(order, Healpix::Centre(order, cell)), cell) << "order " << order;
        }
    }
    std::mt19937_64 random(3);
    for (const int order : {9, 12, 16}) {
        // Both ends of the distribution are included, hence the - 1. Order 16 has about 5 * 10^10
        // cells, too many to visit.
        std::uniform_int_distribution<std::int64_t> anyCell(0, (std::int64_t{12} << (2 * order)) - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            const std::int64_t cell = anyCell(random);
            ASSERT_EQ(HealpixCell::Of(order, Healpix::Centre(order, cell)), cell) << "order " << order;
        }
    }
}

// A direction lies within the largest centre-to-corner distance of its cell's centre, and a cell's parent at the
// order above is its number shifted by two bits.
TEST(HealpixCell, DirectionsLieNearTheirCellCentre) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> ra(0, 2 * Pi);
    // Drawing z evenly and not the declination spreads the directions evenly over the sphere
    // instead of crowding them at the poles.
    std::uniform_real_distribution<double> z(-1, 1);
    for (int trial = 0; trial < 20000; ++trial) {
        const V3 v = V3::FromRaDec(ra(random), std::asin(z(random)));
        for (const int order : {0, 3, 7, 11}) {
            const std::int64_t cell = HealpixCell::Of(order, v);
            EXPECT_LE(Angle(v, Healpix::Centre(order, cell)), Healpix::MaxPixelRadius(order) * (1 + 1e-9));
            if (order > 0) {
                // Cell c has the children 4c to 4c + 3, so dropping two bits leads back to it.
                EXPECT_EQ(HealpixCell::Of(order - 1, v), cell >> 2);
            }
        }
    }
}

TEST(HealpixCell, PolesAndTheZeroMeridianFallInCells) {
    for (const int order : {0, 4, 16}) {
        const std::int64_t cells = std::int64_t{12} << (2 * order);
        // The longitude of (1, -1e-20, 0) is so little below zero that adding a full turn rounds
        // to exactly 2 pi, one step past the last column. The vectors of length 2 and 5 show that
        // only the direction counts.
        for (const V3& v : {V3{0, 0, 1}, V3{0, 0, -1}, V3{1, 0, 0}, V3{1, -1e-20, 0}, V3{2, 0, 0}, V3{0, 0, 5}}) {
            const std::int64_t cell = HealpixCell::Of(order, v);
            EXPECT_GE(cell, 0);
            EXPECT_LT(cell, cells);
            EXPECT_LE(Angle(v, Healpix::Centre(order, cell)), Healpix::MaxPixelRadius(order) * (1 + 1e-9));
        }
    }
    // Orders run from 0 to 16, so these are the first values outside at each end.
    EXPECT_THROW(HealpixCell::Of(17, V3{1, 0, 0}), std::out_of_range);
    EXPECT_THROW(HealpixCell::Of(-1, V3{1, 0, 0}), std::out_of_range);
}

} // namespace
} // namespace halvorn
