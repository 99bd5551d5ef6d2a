/*
 * Checks the mapping between pixels and sky, the plane projections below it, and the least-squares
 * fit that recovers such a mapping from matched pairs. Most tests build a known Wcs with
 * RotatedCd, derive sky points from it and ask for the pixels or the solution back. Refusals are
 * part of the contract: singular matrices, points that do not project and too few pairs must give
 * nullopt. The last test compares the model with astropy through a Python script.
 */
#include "sky/Wcs.h"

#include "support/Process.h"
#include "support/SolvePrinters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace halvorn {
namespace {

constexpr double Pi = std::numbers::pi;
// Angles are in radians throughout. Multiplying by Degree or Arcsec converts to radians, dividing
// converts back.
constexpr double Degree = Pi / 180;
constexpr double Arcsec = Degree / 3600;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A scale and rotation with the sky's own parity (east left when north is up) or its mirror image.
Wcs::Matrix2 RotatedCd(double scale, double rotationRad, bool mirrored) {
    // The determinant works out as flip * scale², so the sky's own parity has a negative
    // determinant and the mirror image a positive one. With rotation 0 and no mirroring the matrix
    // is {{-scale, 0}, {0, scale}}.
    const double flip = mirrored ? 1 : -1;
    return {{{flip * scale * std::cos(rotationRad), scale * std::sin(rotationRad)},
             {-flip * scale * std::sin(rotationRad), scale * std::cos(rotationRad)}}};
}

// The difference of two right ascensions, taken the short way round the circle.
double RaDifference(double a, double b) {
    // For 0.01 and 2 pi - 0.01 the plain difference is about -6.26, while the remainder gives
    // 0.02.
    return std::remainder(a - b, 2 * Pi);
}

// Parity is 1 for the sky's own orientation, -1 for a mirrored one and 0 when the matrix has no
// usable determinant.
struct RotationCase {
    const char* Name;
    Wcs::Matrix2 Cd;
    double RotationDegrees;
    int Parity;
};

TEST(Wcs, RotationAndParityFollowTheCdMatrix) {
    constexpr double s = 1e-5;
    // The swapped axes are RotatedCd at 90 degrees, where the cosines vanish and both sines are s.
    // The last three matrices describe no orientation, and rotation and parity then both fall back
    // to 0.
    const RotationCase cases[] = {
        {"sky parity, north up", {{{-s, 0}, {0, s}}}, 0, 1},
        {"axes swapped", {{{0, s}, {s, 0}}}, 90, 1},
        {"mirrored, north up", {{{s, 0}, {0, s}}}, 0, -1},
        {"mirrored, turned half round", {{{-s, 0}, {0, -s}}}, 180, -1},
        {"singular", {{{s, s}, {s, s}}}, 0, 0},
        {"zero", {{{0, 0}, {0, 0}}}, 0, 0},
        {"NaN", {{{NaN, 0}, {0, s}}}, 0, 0},
    };
    for (const auto& c : cases) {
        const Wcs wcs(c.Cd, 1, 0.5, 10, 20);
        EXPECT_NEAR(wcs.RotationDegrees(), c.RotationDegrees, 1e-12) << c.Name;
        EXPECT_EQ(wcs.Parity(), c.Parity) << c.Name;
    }
    // Any rotation comes back, in [0, 360).
    for (double degrees = 0; degrees < 360; degrees += 22.5) {
        const Wcs wcs(RotatedCd(s, degrees * Degree, false), 0, 0, 0, 0);
        // Compared without wrapping, so a rotation of 0 that came back as just under 360 would
        // fail.
        EXPECT_NEAR(wcs.RotationDegrees(), degrees, 1e-9) << degrees;
        EXPECT_EQ(wcs.Parity(), 1);
        const Wcs mirrored(RotatedCd(s, degrees * Degree, true), 0, 0, 0, 0);
        EXPECT_EQ(mirrored.Parity(), -1);
    }
}

TEST(Wcs, SingularMatrixMapsNoSkyPointToPixels) {
    // The second row is half the first. Halving and doubling are exact in binary, so both products
    // round alike and the determinant is exactly 0.
    const Wcs singular({{{1e-5, 2e-5}, {0.5e-5, 1e-5}}}, 1, 0.5, 10, 20);
    EXPECT_EQ(singular.Det(), 0);
    EXPECT_EQ(singular.SkyToPixel(1, 0.5), std::nullopt);
    // Here the determinant is infinite rather than 0. It must be refused too, although the point
    // asked for is the reference point itself.
    const Wcs infinite({{{std::numeric_limits<double>::infinity(), 0}, {0, 1e-5}}}, 1, 0.5, 10, 20);
    EXPECT_EQ(infinite.SkyToPixel(1, 0.5), std::nullopt);
}

TEST(Wcs, TangentPointProjectsToTheOriginAndNinetyDegreesAwayNever) {
    EXPECT_EQ(Wcs::TanProject(1.2, 0.4, 1.2, 0.4), (PlanePoint{0, 0}));
    EXPECT_EQ(Wcs::TanDeproject(1.2, 0.4, 0, 0), (SkyPoint{1.2, 0.4}));
    // The projection divides by the cosine of the distance from the tangent point. The cosine of
    // the double nearest pi / 2 is about 6e-17, not 0, so refusing only zero or negative cosines
    // would let this point through.
    EXPECT_EQ(Wcs::TanProject(0, 0, Pi / 2, 0), std::nullopt);
    EXPECT_EQ(Wcs::TanProject(0, 0, 0, Pi / 2), std::nullopt);
    // Half a turn away the cosine is -1, and dividing by it would put a point from the far side
    // onto the plane.
    EXPECT_EQ(Wcs::TanProject(0, 0, Pi, 0), std::nullopt);
    EXPECT_EQ(Wcs::TanProject(0, 0, NaN, 0), std::nullopt);
    // The stereographic projection reaches past 90 degrees and fails only at the antipode.
    const auto side = Wcs::StgProject(0, 0, Pi / 2, 0);
    ASSERT_TRUE(side.has_value());
    // The stereographic radius is 2 tan(distance / 2), which at 90 degrees is 2 tan 45° = 2.
    EXPECT_NEAR(side->Xi, 2, 1e-15);
    EXPECT_NEAR(side->Eta, 0, 1e-15);
    // The antipode has the right ascension plus pi and the opposite declination.
    EXPECT_EQ(Wcs::StgProject(0, 0.3, Pi, -0.3), std::nullopt);
}

TEST(Wcs, DeprojectedRightAscensionStaysInsideZeroToTwoPi) {
    // Adding a full turn to -1e-20 rounds to 2 pi itself, which lies outside the half-open range,
    // so 0 must come back.
    EXPECT_EQ(Wcs::TanDeproject(-1e-20, 0.2, 0, 0), (SkyPoint{0, 0.2}));
    EXPECT_EQ(Wcs::StgDeproject(-1e-20, 0.2, 0, 0), (SkyPoint{0, 0.2}));
    EXPECT_NEAR(Wcs::TanDeproject(2 * Pi + 0.5, 0.1, 0, 0).Ra, 0.5, 1e-15);
    // 0.001 - 0.01 is about -0.009, which has to wrap to about 6.274.
    const SkyPoint west = Wcs::TanDeproject(0.001, 0, -0.01, 0);
    EXPECT_GT(west.Ra, 6);
    EXPECT_LT(west.Ra, 2 * Pi);
    // A plane point at infinity has no direction: the tangent point comes back.
    EXPECT_EQ(Wcs::TanDeproject(1, 0.5, std::numeric_limits<double>::infinity(), 0), (SkyPoint{1, 0.5}));
}

TEST(Wcs, ProjectionsRoundTrip) {
    struct Case {
        double Ra0, Dec0, Ra, Dec;
    };
    // The cases include a pair on both sides of right ascension 0 (0.01 and 6.27), pairs close to
    // either pole, and one with equal right ascensions.
    const Case cases[] = {
        {1.2, 0.4, 1.25, 0.38}, {0.01, 0.2, 6.27, 0.25}, {3, 1.5, 0.5, 1.45},
        {5, -1.55, 2, -1.5},    {0.7, 0, 0.7, 0.9},      {2, -0.3, 2.6, 0.1},
    };
    for (const auto& c : cases) {
        const auto tan = Wcs::TanProject(c.Ra0, c.Dec0, c.Ra, c.Dec);
        ASSERT_TRUE(tan.has_value());
        const SkyPoint fromTan = Wcs::TanDeproject(c.Ra0, c.Dec0, tan->Xi, tan->Eta);
        // The cosine of the declination turns a difference in right ascension into a distance on
        // the sky. Near a pole a tiny shift is a large change in right ascension, and without the
        // factor the tolerance would be too strict there.
        EXPECT_NEAR(RaDifference(fromTan.Ra, c.Ra) * std::cos(c.Dec), 0, 1e-13);
        EXPECT_NEAR(fromTan.Dec, c.Dec, 1e-13);
        const auto stg = Wcs::StgProject(c.Ra0, c.Dec0, c.Ra, c.Dec);
        ASSERT_TRUE(stg.has_value());
        const SkyPoint fromStg = Wcs::StgDeproject(c.Ra0, c.Dec0, stg->Xi, stg->Eta);
        EXPECT_NEAR(RaDifference(fromStg.Ra, c.Ra) * std::cos(c.Dec), 0, 1e-13);
        EXPECT_NEAR(fromStg.Dec, c.Dec, 1e-13);
    }
    // Standard coordinates grow east and north.
    const auto eastNorth = Wcs::TanProject(1, 0.2, 1.01, 0.21);
    ASSERT_TRUE(eastNorth.has_value());
    EXPECT_GT(eastNorth->Xi, 0);
    EXPECT_GT(eastNorth->Eta, 0);
}

TEST(Wcs, PixelAndSkyRoundTripAboutTheReferencePixel) {
    // With pixels counted from 0, the centre of a 6000 x 4000 frame is (2999.5, 1999.5). The
    // corners tested below are therefore 0 and 5999 by 0 and 3999.
    const Wcs wcs(RotatedCd(1.5 * Arcsec, 0.7, false), 2.1, -0.6, 2999.5, 1999.5);
    EXPECT_EQ(wcs.PixelToSky(2999.5, 1999.5), (SkyPoint{2.1, -0.6}));
    for (const auto& pixel : std::vector<PixelPoint>{{0, 0}, {5999, 0}, {0, 3999}, {5999, 3999}, {1234.5, 3210.25}}) {
        const SkyPoint sky = wcs.PixelToSky(pixel.X, pixel.Y);
        const auto back = wcs.SkyToPixel(sky.Ra, sky.Dec);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->X, pixel.X, 1e-8);
        EXPECT_NEAR(back->Y, pixel.Y, 1e-8);
    }
    // This is the antipode of the reference point (2.1, -0.6).
    EXPECT_EQ(wcs.SkyToPixel(2.1 + Pi, 0.6), std::nullopt);
}

TEST(Wcs, Solve3SolvesWithPivotingAndRefusesSingularSystems) {
    // The solution is (2, 3, -1); the first row checks as 2 * 2 + 3 + 1 = 8.
    const auto plain = Wcs::Solve3({{{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}}}, {8, -11, -3});
    ASSERT_TRUE(plain.has_value());
    EXPECT_NEAR((*plain)[0], 2, 1e-14);
    EXPECT_NEAR((*plain)[1], 3, 1e-14);
    EXPECT_NEAR((*plain)[2], -1, 1e-14);
    // A zero on the diagonal needs a row swap.
    const auto swapped = Wcs::Solve3({{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}}, {2, 2, 2});
    ASSERT_TRUE(swapped.has_value());
    EXPECT_EQ(*swapped, (Wcs::Vector3{1, 1, 1}));
    // The second row is twice the first, so no unique solution exists.
    EXPECT_EQ(Wcs::Solve3({{{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}}, {1, 2, 3}), std::nullopt);
    // On paper the solution is 1e13 in each unknown, but entries this small count as singular.
    // Such a system has to be scaled up before it can be solved.
    EXPECT_EQ(Wcs::Solve3({{{1e-13, 0, 0}, {0, 1e-13, 0}, {0, 0, 1e-13}}}, {1, 1, 1}), std::nullopt);
    // The matrix is sound here, but an infinite right-hand side cannot give a finite solution.
    EXPECT_EQ(Wcs::Solve3({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1, std::numeric_limits<double>::infinity(), 1}),
              std::nullopt);
}

// Pixel positions spread over a 2000 x 1500 picture and their sky points under `truth`.
struct Pairs {
    // The two vectors run in parallel: entry k of both belongs to the same star position, so they
    // must have equal lengths.
    std::vector<PixelPoint> Pixels;
    std::vector<SkyPoint> Sky;
};

Pairs MakePairs(const Wcs& truth, int count) {
    Pairs pairs;
    for (int k = 0; k < count; ++k) {
        // The steps are folded back into the picture, which scatters the points without a random
        // generator and keeps them the same in each run. For k = 4, x is 2469.2 - 2000 = 469.2 and
        // y is 1644.6 - 1500 = 144.6.
        const PixelPoint pixel{std::fmod(k * 617.3, 2000.0), std::fmod(k * 401.9 + 37, 1500.0)};
        pairs.Pixels.push_back(pixel);
        pairs.Sky.push_back(truth.PixelToSky(pixel.X, pixel.Y));
    }
    return pairs;
}

TEST(Wcs, FitFromAGuessOneDegreeAwayFindsTheTrueSolution) {
    const Wcs truth(RotatedCd(1.1 * Arcsec, 0.35, false), 1.2, 0.4, 999.5, 749.5);
    const Pairs pairs = MakePairs(truth, 40);
    // The third argument is the reference pixel and stays fixed; the fourth is only a first guess
    // for the sky point at that pixel. The guess is a degree off in both coordinates, yet the
    // result must agree with the truth to 1e-13.
    const auto fit = Wcs::Fit(pairs.Pixels, pairs.Sky, {999.5, 749.5}, {1.2 + Degree, 0.4 - Degree});
    ASSERT_TRUE(fit.has_value());
    const Wcs& found = fit->Solution;
    EXPECT_NEAR(found.RefRa(), 1.2, 1e-13);
    EXPECT_NEAR(found.RefDec(), 0.4, 1e-13);
    EXPECT_EQ(found.RefX(), 999.5);
    EXPECT_EQ(found.RefY(), 749.5);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // The elements are radians per pixel and very small, so the tolerance is scaled to an
            // arcsecond; a bare 1e-9 would be far too loose.
            EXPECT_NEAR(found.Cd()[i][j], truth.Cd()[i][j], 1e-9 * Arcsec) << i << j;
        }
    }
    EXPECT_LT(fit->RmsPixels, 1e-6);
}

TEST(Wcs, FitAcrossTheZeroHourAndNearThePole) {
    // The pole is 0.031 radians from the reference point, about 318 pixels at 20″ each, so it lies
    // inside the picture and the right ascensions run all the way round. The guess sits on the
    // other side of right ascension 0, where a plain difference would be nearly a full turn.
    const Wcs truth(RotatedCd(20 * Arcsec, 2.0, true), 0.002, 1.54, 999.5, 749.5);
    const Pairs pairs = MakePairs(truth, 25);
    const auto fit = Wcs::Fit(pairs.Pixels, pairs.Sky, {999.5, 749.5}, {2 * Pi - 0.01, 1.53});
    ASSERT_TRUE(fit.has_value());
    // RaDifference accepts a result on either side of 0, so the two range checks below are needed
    // as well.
    EXPECT_NEAR(RaDifference(fit->Solution.RefRa(), 0.002), 0, 1e-11);
    EXPECT_GE(fit->Solution.RefRa(), 0);
    EXPECT_LT(fit->Solution.RefRa(), 2 * Pi);
    EXPECT_NEAR(fit->Solution.RefDec(), 1.54, 1e-12);
    EXPECT_EQ(fit->Solution.Parity(), -1);
    EXPECT_LT(fit->RmsPixels, 1e-6);
}

TEST(Wcs, FitReproducesThreeExactPairs) {
    const Wcs truth(RotatedCd(3 * Arcsec, 1.0, false), 4.0, -0.2, 50, 40);
    // Three pairs give six equations for the six unknowns, four CD elements and two offsets, so
    // the fit must pass through them with no residual.
    const std::vector<PixelPoint> pixels = {{3, 7}, {95, 12}, {40, 78}};
    std::vector<SkyPoint> sky;
    for (const auto& pixel : pixels) {
        sky.push_back(truth.PixelToSky(pixel.X, pixel.Y));
    }
    const auto fit = Wcs::Fit(pixels, sky, {50, 40}, {4.0, -0.2});
    ASSERT_TRUE(fit.has_value());
    EXPECT_LT(fit->RmsPixels, 1e-6);
    EXPECT_NEAR(fit->Solution.RefRa(), 4.0, 1e-12);
    EXPECT_NEAR(fit->Solution.RefDec(), -0.2, 1e-12);
}

TEST(Wcs, FitNeedsThreePairsOffOneLine) {
    const Wcs truth(RotatedCd(3 * Arcsec, 1.0, false), 4.0, -0.2, 500, 400);
    const Pairs two = MakePairs(truth, 2);
    EXPECT_EQ(Wcs::Fit(two.Pixels, two.Sky, {500, 400}, {4.0, -0.2}), std::nullopt);

    Pairs line;
    for (int k = 0; k < 10; ++k) {
        // The points lie on y = x / 2 + 3. Such pairs fix the mapping along the line but not
        // across it, so the system is singular however many there are.
        const PixelPoint pixel{100.0 * k, 50.0 * k + 3};
        line.Pixels.push_back(pixel);
        line.Sky.push_back(truth.PixelToSky(pixel.X, pixel.Y));
    }
    EXPECT_EQ(Wcs::Fit(line.Pixels, line.Sky, {500, 400}, {4.0, -0.2}), std::nullopt);

    Pairs unequal = MakePairs(truth, 6);
    // Vectors of different length cannot be paired up, and both fits must refuse them even though
    // enough pairs would remain.
    unequal.Sky.pop_back();
    EXPECT_EQ(Wcs::Fit(unequal.Pixels, unequal.Sky, {500, 400}, {4.0, -0.2}), std::nullopt);
    EXPECT_EQ(Wcs::AffineFit(unequal.Pixels, unequal.Sky, {500, 400}, {4.0, -0.2}), std::nullopt);

    // An unknown pixel position fails the fit instead of being left out.
    Pairs unknown = MakePairs(truth, 6);
    unknown.Pixels[3].X = NaN;
    EXPECT_EQ(Wcs::AffineFit(unknown.Pixels, unknown.Sky, {500, 400}, {4.0, -0.2}), std::nullopt);
}

TEST(Wcs, AffineFitSkipsPairsThatDoNotProject) {
    const Wcs truth(RotatedCd(3 * Arcsec, 1.0, false), 4.0, -0.2, 500, 400);
    Pairs pairs = MakePairs(truth, 8);
    pairs.Pixels.push_back({1, 1});
    pairs.Sky.push_back({4.0 + Pi, 0.2}); // the antipode of the tangent point
    // The guess is the true tangent point, so the offsets Xi0 and Eta0 should vanish. If the pair
    // at the antipode counted, its arbitrary pixel (1, 1) would pull them away from 0.
    const auto fit = Wcs::AffineFit(pairs.Pixels, pairs.Sky, {500, 400}, {4.0, -0.2});
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->Xi0, 0, 1e-15);
    EXPECT_NEAR(fit->Eta0, 0, 1e-15);
    EXPECT_NEAR(fit->Cd[0][1], truth.Cd()[0][1], 1e-9 * Arcsec);
}

TEST(Wcs, RmsPixelsCountsOnlyPointsThatMap) {
    const Wcs wcs(RotatedCd(2 * Arcsec, 0.2, false), 1.0, 0.3, 100, 100);
    std::vector<PixelPoint> pixels;
    std::vector<SkyPoint> sky;
    for (const auto& pixel : std::vector<PixelPoint>{{10, 20}, {150, 80}, {190, 190}}) {
        sky.push_back(wcs.PixelToSky(pixel.X, pixel.Y));
        // Each pixel is moved by (3, -4), a distance of 5, so the root mean square is 5 as well.
        pixels.push_back({pixel.X + 3, pixel.Y - 4});
    }
    // This pair's sky point is the antipode, so it has no pixel. It must drop out of both the sum
    // and the count, or the result would differ from 5.
    pixels.push_back({0, 0});
    sky.push_back({1.0 + Pi, -0.3});
    const auto rms = wcs.RmsPixels(pixels, sky);
    ASSERT_TRUE(rms.has_value());
    EXPECT_NEAR(*rms, 5, 1e-8);
    // With no point left there is nothing to average, and the answer is nullopt rather than 0,
    // which would look like a perfect fit.
    EXPECT_EQ(wcs.RmsPixels(std::vector<PixelPoint>{{0, 0}}, std::vector<SkyPoint>{{1.0 + Pi, -0.3}}), std::nullopt);
    EXPECT_EQ(wcs.RmsPixels({}, {}), std::nullopt);
}

// The projection model checked against astropy's WCS on TAN headers: turned, mirrored, across the pole and across
// right ascension 0. astropy counts pixels from 0 when given origin 0; the FITS CRPIX is our reference pixel + 1.
TEST(Wcs, AgreesWithAstropy) {
    // The cases are gathered into one JSON array first, so Python starts only once. Input, output
    // and headers share the same order, and the comparison below relies on it.
    struct Header {
        const char* Name;
        Wcs Model;
    };
    const Header headers[] = {
        {"turned", Wcs(RotatedCd(1.2 * Arcsec, 30 * Degree, false), 83.8 * Degree, -5.4 * Degree, 1999.5, 1499.5)},
        {"mirrored", Wcs(RotatedCd(2.5 * Arcsec, 120 * Degree, true), 210.3 * Degree, 54.3 * Degree, 2999.5, 999.5)},
        {"over the pole", Wcs(RotatedCd(10 * Arcsec, 200 * Degree, false), 45 * Degree, 89.5 * Degree, 1499.5, 999.5)},
        {"across 0h", Wcs(RotatedCd(30 * Arcsec, 10 * Degree, false), 0.2 * Degree, 20 * Degree, 1023.5, 767.5)},
    };
    const std::vector<PixelPoint> pixels = {{0, 0},       {2047, 0},         {0, 1535},
                                            {2047, 1535}, {511.25, 1200.75}, {1023.5, 767.5}};

    nlohmann::json input = nlohmann::json::array();
    for (const auto& header : headers) {
        const Wcs& w = header.Model;
        nlohmann::json pixelList = nlohmann::json::array();
        nlohmann::json skyList = nlohmann::json::array();
        for (const auto& pixel : pixels) {
            pixelList.push_back({pixel.X, pixel.Y});
            // Sky points a little off the pixel grid, so that both directions are checked on fresh numbers.
            const SkyPoint sky = w.PixelToSky(pixel.X + 0.3, pixel.Y - 0.7);
            skyList.push_back({sky.Ra / Degree, sky.Dec / Degree});
        }
        // Angles leave here in degrees, the unit the script's header expects, so the CD elements
        // are divided by Degree too. Inner braces that start with a string become object members,
        // while the plain number pairs become arrays.
        input.push_back(
            {{"crpix", {w.RefX() + 1, w.RefY() + 1}},
             {"crval", {w.RefRa() / Degree, w.RefDec() / Degree}},
             {"cd", {{w.Cd()[0][0] / Degree, w.Cd()[0][1] / Degree}, {w.Cd()[1][0] / Degree, w.Cd()[1][1] / Degree}}},
             {"pixels", pixelList},
             {"sky", skyList}});
    }
    // The script reads the cases from its first argument and prints one JSON array. Both
    // conversions use origin 0 to match our pixel count, and column_stack gives one row per point,
    // so index k means the same point on both sides.
    const std::string script = R"(
import json, sys
import numpy as np
from astropy.wcs import WCS
out = []
for case in json.loads(sys.argv[1]):
    w = WCS(naxis=2)
    w.wcs.ctype = ["RA---TAN", "DEC--TAN"]
    w.wcs.crpix = case["crpix"]
    w.wcs.crval = case["crval"]
    w.wcs.cd = np.array(case["cd"])
    p = np.array(case["pixels"], dtype=float)
    s = np.array(case["sky"], dtype=float)
    world = w.all_pix2world(p[:, 0], p[:, 1], 0)
    pix = w.all_world2pix(s[:, 0], s[:, 1], 0)
    out.append({"world": np.column_stack(world).tolist(), "pix": np.column_stack(pix).tolist()})
print(json.dumps(out))
)";
    const auto result = testing::RunPython(script, {input.dump()});
    // Stops before parsing when the script failed, and shows its error text.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto output = nlohmann::json::parse(result.Output);
    // Guards the indexing by h below.
    ASSERT_EQ(output.size(), std::size(headers));

    for (size_t h = 0; h < std::size(headers); ++h) {
        const Wcs& w = headers[h].Model;
        for (size_t k = 0; k < pixels.size(); ++k) {
            const SkyPoint ours = w.PixelToSky(pixels[k].X, pixels[k].Y);
            const double raDeg = output[h]["world"][k][0].get<double>();
            const double decDeg = output[h]["world"][k][1].get<double>();
            EXPECT_NEAR(RaDifference(ours.Ra, raDeg * Degree) / Degree * std::cos(ours.Dec), 0, 1e-9)
                << headers[h].Name << " pixel " << pixels[k].ToString();
            EXPECT_NEAR(ours.Dec / Degree, decDeg, 1e-9) << headers[h].Name << " pixel " << pixels[k].ToString();

            // Takes the sky points from the input, so both sides convert exactly the numbers that
            // were sent to Python.
            const auto& sky = input[h]["sky"][k];
            const auto pixel = w.SkyToPixel(sky[0].get<double>() * Degree, sky[1].get<double>() * Degree);
            ASSERT_TRUE(pixel.has_value()) << headers[h].Name;
            // 1e-9 degree on the sky, in pixels of this scale.
            const double tolerancePx = 1e-9 * Degree / std::sqrt(std::abs(w.Det()));
            EXPECT_NEAR(pixel->X, output[h]["pix"][k][0].get<double>(), tolerancePx) << headers[h].Name;
            EXPECT_NEAR(pixel->Y, output[h]["pix"][k][1].get<double>(), tolerancePx) << headers[h].Name;
        }
    }
}

} // namespace
} // namespace halvorn
