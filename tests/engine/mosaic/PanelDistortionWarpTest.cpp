/*
 * Checks a smooth polynomial displacement of panel points: its eight basis terms, its forward
 * mapping and the inverse that undoes it.
 */
#include "mosaic/PanelDistortionWarp.h"

#include <gtest/gtest.h>

using namespace halvorn;

namespace {

TEST(PanelDistortionWarp, IdentityLeavesPointsAlone) {
    const PanelDistortionWarp& identity = PanelDistortionWarp::Identity();
    EXPECT_TRUE(identity.IsIdentity());
    EXPECT_EQ(identity.NormScale(), 64);
    EXPECT_EQ(identity.ApplyForward(12.5, -3), (PixelPoint{12.5, -3}));
    EXPECT_EQ(identity.ApplyInverse(12.5, -3), (PixelPoint{12.5, -3}));
    // Seven coefficients for one axis do not fill the eight terms, so the warp falls back to the
    // identity although none of them is zero.
    EXPECT_TRUE(PanelDistortionWarp(std::vector<double>(7, 1.0), std::vector<double>(8, 1.0), 0, 0, 64).IsIdentity());
}

TEST(PanelDistortionWarp, BasisTermsInOrderAndClampedBeyondThePanel) {
    PanelDistortionWarp::Basis basis{};
    // The point is 50 right of and 50 above the centre (100, 100); divided by the scale 100 that
    // gives u = 0.5 and v = -0.5.
    PanelDistortionWarp::FillBasis(150, 50, 100, 100, 100, basis);
    const double u = 0.5;
    const double v = -0.5;
    const double r2 = u * u + v * v;
    const PanelDistortionWarp::Basis expected{1, u, v, u * u, u * v, v * v, u * r2, v * r2};
    for (int k = 0; k < PanelDistortionWarp::TermCount; ++k) {
        EXPECT_DOUBLE_EQ(basis[k], expected[k]) << "term " << k;
    }
    // Unclamped, u would be 100 and the cubic term u x r2 would reach 2,000,000, throwing far
    // points away; the clamp holds u and v within 1.6.
    PanelDistortionWarp::FillBasis(10000, -10000, 0, 0, 100, basis);
    EXPECT_DOUBLE_EQ(basis[1], 1.6);
    EXPECT_DOUBLE_EQ(basis[2], -1.6);
}

TEST(PanelDistortionWarp, ConstantTermsShiftEverywhereAndInverseUndoesASmoothWarp) {
    // With only the constant terms set, each point moves by (2, -1) wherever it lies.
    const PanelDistortionWarp shift({2, 0, 0, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 64);
    EXPECT_EQ(shift.ApplyForward(10, 10), (PixelPoint{12, 9}));
    EXPECT_EQ(shift.ApplyInverse(12, 9), (PixelPoint{10, 10}));

    const PanelDistortionWarp smooth({0.5, 1.2, -0.4, 0.3, 0.2, -0.1, 0.05, 0.02},
                                     {-0.3, 0.2, 0.9, -0.2, 0.1, 0.3, -0.04, 0.03}, 1000, 800, 900);
    const PixelPoint moved = smooth.ApplyForward(300, 1500);
    // The inverse is compared within 0.01 pixel, not exactly as for the pure shift above.
    const PixelPoint back = smooth.ApplyInverse(moved.X, moved.Y);
    EXPECT_NEAR(back.X, 300, 0.01);
    EXPECT_NEAR(back.Y, 1500, 0.01);
}

} // namespace
