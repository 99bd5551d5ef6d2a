/*
 * Checks the fit of a fixed-exponent Moffat profile to stars from the bottom up: first the model,
 * its cost, the damped solver and the plane that feeds it samples, then Fit on one star, and last
 * Measure on lists of detected stars. The lower tests use values worked out by hand or samples
 * taken from the model itself. The upper ones draw synthetic frames with a known shape, and most
 * of the Measure tests pass them through StarDetector first, so there a failure can come from
 * detection as well as from the fit. Fit and Measure report a star or list they can't use as an
 * empty optional, while a picture with a wrong data size raises an exception.
 */
#include "measure/MoffatPsf.h"

#include "measure/StarDetector.h"
#include "pictures/FitsImage.h"
#include "support/StarMeasurePrinters.h"
#include "support/StarPrinters.h"
#include "support/SyntheticFrame.h"

#include <algorithm>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tbb/task_arena.h>
#include <vector>

namespace halvorn {
namespace {

using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using testing::StarShape;
using ::testing::StrEq;
using testing::SyntheticBayer;
using testing::SyntheticFrame;
using testing::SyntheticFrameSettings;
using testing::SyntheticStar;
using ::testing::ThrowsMessage;

// Passed as the saturation level or clip level, this is a limit that no finite sample reaches, so
// nothing is clipped or left out.
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double ReadNoise = 10;
constexpr double Sky = 1000;

std::vector<Star> DetectStars(const FitsImage& image) {
    return StarDetector::DetectWithDefaults(image);
}

// Well separated Moffat stars whose peaks stand peak ... 2 x peak counts above the sky, so every size is seen at
// the same signal-to-noise ratio.
std::vector<SyntheticStar> MoffatField(int width, int height, double fwhm, double elongation, double beta, double peak,
                                       double margin) {
    // A star of flux 1 gives the peak per unit of flux for this shape, and dividing the wanted
    // peak by it gives the flux to draw. If the unit star peaked at 0.05, a peak of 5,000 would
    // need a flux of 100,000. The shape fields here must match those handed to RandomStarField
    // below, or the peaks miss the promised range.
    const SyntheticStar unit{
        .Flux = 1, .Fwhm = fwhm, .Elongation = elongation, .Shape = StarShape::Moffat, .Beta = beta};
    const double flux = peak / testing::PeakOf(unit);
    // The margin also sets the spacing: 40 keeps centres at least 60 pixels apart, so that a
    // neighbour's light stays out of a star's fit box. The fixed seed gives the same field on each
    // run.
    return RandomStarField({.Count = 40,
                            .Width = width,
                            .Height = height,
                            .Margin = margin,
                            .MinSeparation = 1.5 * margin,
                            .MinFlux = flux,
                            .MaxFlux = 2 * flux,
                            .Fwhm = fwhm,
                            .Elongation = elongation,
                            .Shape = StarShape::Moffat,
                            .Beta = beta,
                            .Seed = 11});
}

// Both factors are widened before they are multiplied, so the product isn't formed in int. Data
// ends up with exactly width x height samples, the size that Measure insists on.
FitsImage FlatPicture(int width, int height, float value) {
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
    return image;
}

// The factor is 2 sqrt(2^(1/4) - 1), which turns a width parameter into a FWHM when the exponent
// is 4. With amplitude 1000 over background 100 the centre reads 1100 and the half-height points
// 100 + 500 = 600. For width 3 that point lies 3 x 0.869959 / 2 = 1.305 from the centre.
TEST(MoffatPsf, ModelFallsToHalfItsAmplitudeAtHalfTheFwhmAlongBothAxes) {
    EXPECT_NEAR(MoffatPsf::FwhmFactor, 0.869959, 1e-6);
    // The order of the values is amplitude, background, x offset, y offset, the two widths, and
    // the angle in radians from the x axis to the first width's axis.
    const MoffatPsf::Parameters p{1000, 100, 0.3, -0.2, 3, 2, 0.5};
    EXPECT_DOUBLE_EQ(MoffatPsf::Model(p, 0.3, -0.2), 1100);
    const double major = 3 * MoffatPsf::FwhmFactor / 2;
    const double minor = 2 * MoffatPsf::FwhmFactor / 2;
    EXPECT_NEAR(MoffatPsf::Model(p, 0.3 + major * std::cos(0.5), -0.2 + major * std::sin(0.5)), 600, 1e-9);
    EXPECT_NEAR(MoffatPsf::Model(p, 0.3 - minor * std::sin(0.5), -0.2 + minor * std::cos(0.5)), 600, 1e-9);
}

// The model is 1100 at the centre, so the first sample is 3 too high and the second is made 4 too
// low. The cost is the plain sum 9 + 16 = 25, neither halved nor divided by the number of samples.
TEST(MoffatPsf, CostIsTheSumOfSquaredResiduals) {
    const MoffatPsf::Parameters p{1000, 100, 0, 0, 3, 3, 0};
    const std::vector<double> dx{0, 10};
    const std::vector<double> dy{0, 0};
    const std::vector<double> values{1103, MoffatPsf::Model(p, 10, 0) - 4};
    EXPECT_NEAR(MoffatPsf::Cost(p, dx, dy, values), 9 + 16, 1e-9);
}

TEST(MoffatPsf, SolveRecoversTheParametersOfNoiseFreeSamples) {
    const MoffatPsf::Parameters truth{5000, 300, 0.4, -0.3, 3.2, 2.1, 0.4};
    std::vector<double> dx;
    std::vector<double> dy;
    std::vector<double> values;
    for (int y = -6; y <= 6; ++y) {
        for (int x = -6; x <= 6; ++x) {
            dx.push_back(x);
            dy.push_back(y);
            values.push_back(MoffatPsf::Model(truth, x, y));
        }
    }
    // The start widths differ by a factor of 1.001 on purpose. With equal widths the profile is
    // round, turning it changes nothing, and the derivative by the angle is zero, so the first
    // step would have no information about the angle.
    MoffatPsf::Parameters p{4000, 250, 0, 0, 2.5 * 1.001, 2.5, 0};
    MoffatPsf::Solve(p, dx, dy, values, 13);
    EXPECT_LT(MoffatPsf::Cost(p, dx, dy, values), 1e-6);
    for (const int i : {MoffatPsf::Amplitude, MoffatPsf::Background, MoffatPsf::OffsetX, MoffatPsf::OffsetY}) {
        EXPECT_NEAR(p[static_cast<std::size_t>(i)], truth[static_cast<std::size_t>(i)], 1e-4) << "parameter " << i;
    }
    // The same ellipse may come back with its axes named the other way round and the angle turned by 90 degrees,
    // or by whole turns: the angle is free.
    const bool swapped = p[MoffatPsf::Width1] < p[MoffatPsf::Width2];
    EXPECT_NEAR(std::max(p[MoffatPsf::Width1], p[MoffatPsf::Width2]), 3.2, 1e-4);
    EXPECT_NEAR(std::min(p[MoffatPsf::Width1], p[MoffatPsf::Width2]), 2.1, 1e-4);
    const double majorAngle = p[MoffatPsf::Angle] + (swapped ? std::numbers::pi / 2 : 0);
    // An ellipse looks the same after half a turn, so the difference is reduced modulo pi to the
    // nearest multiple. An angle of 0.4 + pi therefore counts as exact.
    EXPECT_NEAR(std::remainder(majorAngle - 0.4, std::numbers::pi), 0, 1e-4);
}

// The last argument of Solve is the side of the box. For 4.5, the offsets may reach half of it,
// 2.25, and the widths may run from 0.05 to half its diagonal, about 3.18. The amplitude may not
// become negative, or a dip in the sky could pass as a star.
TEST(MoffatPsf, SolveKeepsTheCentreAndWidthsInsideTheBox) {
    // Samples of a flat sky pull the widths without limit; the bounds hold them.
    const std::vector<double> dx{-2, -1, 0, 1, 2, -2, -1, 0, 1, 2, 0, 0};
    const std::vector<double> dy{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, -1, -2};
    const std::vector<double> values(dx.size(), 50.0);
    MoffatPsf::Parameters p{10, 0, 0, 0, 1.001, 1, 0};
    MoffatPsf::Solve(p, dx, dy, values, 4.5);
    EXPECT_GE(p[MoffatPsf::Amplitude], 0);
    for (const int i : {MoffatPsf::OffsetX, MoffatPsf::OffsetY}) {
        EXPECT_LE(std::abs(p[static_cast<std::size_t>(i)]), 2.25);
    }
    for (const int i : {MoffatPsf::Width1, MoffatPsf::Width2}) {
        EXPECT_GE(p[static_cast<std::size_t>(i)], 0.05);
        EXPECT_LE(p[static_cast<std::size_t>(i)], 4.5 * std::sqrt(2.0) / 2 + 1e-12);
    }
}

TEST(MoffatPsf, SolveDampedSolvesTheDampedNormalEquations) {
    MoffatPsf::NormalMatrix normal{};
    MoffatPsf::Parameters gradient{};
    for (int i = 0; i < MoffatPsf::ParameterCount; ++i) {
        // The 7 x 7 matrix is stored as one flat array, so element (i, i) sits at i * 7 + i = i *
        // 8. With diagonal i + 1 and gradient 2(i + 1), an uncoupled parameter solves to 2.
        normal[static_cast<std::size_t>(i * 8)] = i + 1.0;
        gradient[static_cast<std::size_t>(i)] = 2.0 * (i + 1);
    }
    // Indices 1 and 7 are the elements (0, 1) and (1, 0). Both are set because the normal
    // equations are symmetric.
    normal[1] = normal[7] = 0.5; // a coupling between the first two parameters
    const auto plain = MoffatPsf::SolveDamped(normal, gradient, 0);
    ASSERT_TRUE(plain.has_value());
    // [1 0.5; 0.5 2] x = [2; 4] gives x = (8 / 7, 12 / 7); the rest is 2 each.
    EXPECT_NEAR((*plain)[0], 8.0 / 7.0, 1e-12);
    EXPECT_NEAR((*plain)[1], 12.0 / 7.0, 1e-12);
    for (std::size_t i = 2; i < 7; ++i) {
        EXPECT_NEAR((*plain)[i], 2, 1e-12);
    }
    // Damping adds lambda times each diagonal element: lambda 1 halves an uncoupled step.
    const auto damped = MoffatPsf::SolveDamped(normal, gradient, 1);
    ASSERT_TRUE(damped.has_value());
    // The last diagonal element is 7 and its gradient 14, so lambda 1 gives 14 / (7 + 7) = 1 in
    // place of 2.
    EXPECT_NEAR((*damped)[6], 1, 1e-12);

    // An all-zero matrix stays unsolvable here, since lambda times a zero diagonal adds nothing.
    // The solver must answer with an empty optional instead of dividing by a vanishing pivot.
    EXPECT_FALSE(MoffatPsf::SolveDamped(MoffatPsf::NormalMatrix{}, gradient, 1e-290).has_value());
    MoffatPsf::NormalMatrix broken = normal;
    // Comparisons with NaN are false, so a pivot test written as "less than or equal to zero"
    // would let this matrix through. The solver has to reject whatever isn't positively valid.
    broken[0] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(MoffatPsf::SolveDamped(broken, gradient, 1).has_value());
}

// The picture is the ramp 10x + 100y, which bilinear interpolation reproduces exactly: at (1.25,
// 0.5) it reads 12.5 + 50 = 62.5. The other two points lie on the last column and the last row,
// where the right or lower neighbour doesn't exist and a read past the plane must not happen.
TEST(MoffatPsf, BilinearInterpolatesAndRepeatsTheLastColumnAndRow) {
    FitsImage image = FlatPicture(4, 3, 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            image.Data[static_cast<std::size_t>(y * 4 + x)] = static_cast<float>(10 * x + 100 * y);
        }
    }
    const MoffatPsf::Plane plane = MoffatPsf::Plane::Of(image);
    EXPECT_FALSE(plane.IsMosaic);
    EXPECT_DOUBLE_EQ(MoffatPsf::Bilinear(plane, 1.25, 0.5), 62.5);
    EXPECT_DOUBLE_EQ(MoffatPsf::Bilinear(plane, 3, 1.5), 180);
    EXPECT_DOUBLE_EQ(MoffatPsf::Bilinear(plane, 2.5, 2), 225);
}

TEST(MoffatPsf, MosaicIsReadAsLocalLuminance) {
    // An RGGB mosaic of a grey scene seen through red 30, green 60 and blue 90 gains: every inner pixel reads the
    // mean of the three, whichever colour it is.
    FitsImage image;
    image.Header = MakeCaseInsensitiveHeader();
    image.Header["BAYERPAT"] = "RGGB";
    image.RawWidth = 6;
    image.Width = 3;
    image.Height = 3;
    // The binned samples are all zero, so a plane that read them in place of the raw mosaic would
    // fail the checks on Value below.
    image.Data.assign(9, 0.0f);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool red = y % 2 == 0 && x % 2 == 0;
            const bool blue = y % 2 == 1 && x % 2 == 1;
            image.Raw.push_back(red ? 30.0f : blue ? 90.0f : 60.0f);
        }
    }
    const MoffatPsf::Plane plane = MoffatPsf::Plane::Of(image);
    ASSERT_TRUE(plane.IsMosaic);
    EXPECT_EQ(plane.Width, 6);
    EXPECT_EQ(plane.Height, 6);
    // Parity 1 means that green pixels are those whose row plus column is odd, as in RGGB, where
    // red holds (0, 0).
    EXPECT_EQ(plane.GreenParity, 1);
    // The outermost ring is left out because its pixels lack some of the neighbours that the
    // estimate averages. Value takes the row first, unlike Bilinear, which takes x first.
    for (int y = 1; y < 5; ++y) {
        for (int x = 1; x < 5; ++x) {
            EXPECT_NEAR(plane.Value(y, x), 60, 1e-9) << "row " << y << " column " << x;
        }
    }
    // Read with the wrong green diagonal, a red pixel's five "greens" are itself and four blues.
    MoffatPsf::Plane wrong = plane;
    wrong.GreenParity = 0;
    // At a green pixel the estimate averages three terms: the mean of the pixel and its four
    // diagonal neighbours, the mean of the horizontal pair and the mean of the vertical pair. Here
    // that is (78 + 60 + 60) / 3 = 66 instead of 60, so a wrong parity shows up even on a grey
    // scene.
    EXPECT_NEAR(wrong.Value(2, 2), ((30.0 + 4 * 90) / 5 + 4 * 60 * 0.5) / 3, 1e-9);
}

struct ParityCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Cards;
    int MosaicHeight;
    // The remainder of (row + column) / 2 at the green pixels: 1 for RGGB and BGGR, 0 for GRBG and
    // GBRG.
    int Parity;
};

class MoffatPsfGreenParity : public ::testing::TestWithParam<ParityCase> {};

TEST_P(MoffatPsfGreenParity, FollowsThePatternAndRowOrder) {
    FitsHeader header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : GetParam().Cards) {
        header[keyword] = value;
    }
    EXPECT_EQ(MoffatPsf::GreenParity(header, GetParam().MosaicHeight), GetParam().Parity);
}

// Bottom-up rows replace row y by height - 1 - y. For height 100 that is 99 - y, which swaps odd
// and even rows and turns the parity over; for 101 it is 100 - y and the parity stays. An odd
// column offset turns it over as well. Quotes, blanks and letter case in the card must not matter,
// and a header without a pattern is treated as RGGB before the row order is applied.
INSTANTIATE_TEST_SUITE_P(
    Headers, MoffatPsfGreenParity,
    ::testing::Values(ParityCase{"NoPatternIsRggb", {}, 100, 1}, ParityCase{"Rggb", {{"BAYERPAT", "RGGB"}}, 100, 1},
                      ParityCase{"Bggr", {{"BAYERPAT", "BGGR"}}, 100, 1},
                      ParityCase{"Grbg", {{"BAYERPAT", "GRBG"}}, 100, 0},
                      ParityCase{"QuotedLowerCaseGbrg", {{"BAYERPAT", " 'gbrg' "}}, 100, 0},
                      ParityCase{"ColourTypeWhenNoBayerPattern", {{"COLORTYP", "GRBG"}}, 100, 0},
                      ParityCase{"BottomUpEvenHeightTurns", {{"BAYERPAT", "GRBG"}, {"ROWORDER", "BOTTOM-UP"}}, 100, 1},
                      ParityCase{"BottomUpOddHeightStays", {{"BAYERPAT", "GRBG"}, {"ROWORDER", "bottom-up"}}, 101, 0},
                      ParityCase{"BottomUpWithoutPatternTurnsRggb", {{"ROWORDER", "BOTTOM-UP"}}, 100, 0},
                      ParityCase{"TopDownStays", {{"BAYERPAT", "GRBG"}, {"ROWORDER", "TOP-DOWN"}}, 100, 0},
                      ParityCase{"OddColumnOffsetShiftsThePattern", {{"BAYERPAT", "RGGB"}, {"XBAYROFF", "1"}}, 100, 0}),
    [](const ::testing::TestParamInfo<ParityCase>& info) { return std::string(info.param.Name); });

// One round Moffat star (exponent 4, FWHM 4) at the centre of a 41 x 41 picture, optionally clipped.
FitsImage OneStar(double clipLevel, double readNoise) {
    // One subsample takes the profile at the pixel centres, just as the model does. Integrating
    // over the pixels would widen the star a little and shift the expected FWHM away from 4.
    SyntheticFrameSettings settings{
        .Width = 41,
        .Height = 41,
        .SkyLevel = Sky,
        .ReadNoise = readNoise,
        .Stars = {{.X = 20.3, .Y = 19.8, .Flux = 400000, .Fwhm = 4, .Shape = StarShape::Moffat, .Beta = 4}},
        .Subsamples = 1,
        .ClipLevel = clipLevel};
    return MakeSyntheticFrame(settings).Image;
}

TEST(MoffatPsf, FitMeasuresOneStarAndSkipsBoxesCutByTheEdge) {
    const FitsImage image = OneStar(Infinity, 1);
    const MoffatPsf::Plane plane = MoffatPsf::Plane::Of(image);
    const auto fit = MoffatPsf::Fit(plane, 20.3, 19.8, 8, Sky, Infinity);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->FwhmMajor, 4, 0.02);
    EXPECT_NEAR(fit->FwhmMinor, 4, 0.02);
    // Size 8 gives a box of 12: half 6 from the centre must stay inside 0 ... 40.
    EXPECT_TRUE(MoffatPsf::Fit(plane, 6, 19.8, 8, Sky, Infinity).has_value());
    EXPECT_FALSE(MoffatPsf::Fit(plane, 5.9, 19.8, 8, Sky, Infinity).has_value());
    EXPECT_TRUE(MoffatPsf::Fit(plane, 20.3, 34, 8, Sky, Infinity).has_value());
    EXPECT_FALSE(MoffatPsf::Fit(plane, 20.3, 34.1, 8, Sky, Infinity).has_value());
    // A NaN centre fails both "less than" and "greater than" tests, so the edge check must be
    // phrased to accept only centres proved to be inside.
    EXPECT_FALSE(MoffatPsf::Fit(plane, std::numeric_limits<double>::quiet_NaN(), 19.8, 8, Sky, Infinity).has_value());
}

TEST(MoffatPsf, FitLeavesSaturatedSamplesOut) {
    // The star's peak is about 15,000 above the sky; clipped at 8,000 its core is flat.
    const double clip = Sky + 8000;
    const FitsImage image = OneStar(clip, 1);
    const MoffatPsf::Plane plane = MoffatPsf::Plane::Of(image);
    // The last argument is the saturation level. Samples at the clip level are dropped, and the
    // flanks alone have to bring the FWHM back to within 0.08 of 4.
    const auto withoutCore = MoffatPsf::Fit(plane, 20.3, 19.8, 8, Sky, clip);
    ASSERT_TRUE(withoutCore.has_value());
    EXPECT_NEAR(std::sqrt(withoutCore->FwhmMajor * withoutCore->FwhmMinor), 4, 0.08);
    // With no saturation level the flat top is fitted as if it were real and the star reads more
    // than 10 % too wide. This shows that the result above comes from leaving samples out.
    const auto flattened = MoffatPsf::Fit(plane, 20.3, 19.8, 8, Sky, Infinity);
    ASSERT_TRUE(flattened.has_value());
    EXPECT_GT(std::sqrt(flattened->FwhmMajor * flattened->FwhmMinor), 4.4);
    // Below the sky every sample counts as saturated: fewer than 10 remain.
    EXPECT_FALSE(MoffatPsf::Fit(plane, 20.3, 19.8, 8, Sky, Sky - 100).has_value());
}

TEST(MoffatPsf, FitFindsNoStarOnBlankSky) {
    const FitsImage flat = FlatPicture(41, 41, 1000);
    EXPECT_FALSE(MoffatPsf::Fit(MoffatPsf::Plane::Of(flat), 20, 20, 8, 1000, Infinity).has_value());
    // Noise has chance peaks that a positive amplitude can follow. If Fit returned a shape for
    // them, Measure would count empty sky as a star.
    const FitsImage noise = MakeSyntheticFrame({.Width = 41, .Height = 41, .SkyLevel = Sky, .ReadNoise = 10}).Image;
    EXPECT_FALSE(MoffatPsf::Fit(MoffatPsf::Plane::Of(noise), 20, 20, 8, Sky, Infinity).has_value());
}

TEST(MoffatPsf, FitFindsTheExactShapeOfNoiseFreeStars) {
    for (const double elongation : {1.0, 1.6}) {
        for (const double offset : {0.0, 0.2, 0.5}) {
            for (const double fwhm : {2.0, 3.0, 8.0}) {
                // The offsets move the centre against the pixel grid, with a different phase in y
                // than in x, so an error that depends on the subpixel position can't cancel out
                // between the axes.
                const double x = 50 + offset;
                const double y = 50 - offset / 3;
                SyntheticFrameSettings settings{.Width = 101,
                                                .Height = 101,
                                                .SkyLevel = Sky,
                                                .ReadNoise = 0,
                                                .Stars = {{.X = x,
                                                           .Y = y,
                                                           .Flux = 1e6,
                                                           .Fwhm = fwhm,
                                                           .Elongation = elongation,
                                                           .AngleDeg = 35,
                                                           .Shape = StarShape::Moffat,
                                                           .Beta = 4}},
                                                .Subsamples = 1};
                const FitsImage image = MakeSyntheticFrame(settings).Image;
                // The size passed in only sets how much of the star the box covers. Without noise
                // the fit must give the same shape from a tight box and from one twice as wide.
                for (const double size : {1.5 * fwhm, 3 * fwhm}) {
                    const auto fit = MoffatPsf::Fit(MoffatPsf::Plane::Of(image), x, y, size, Sky, Infinity);
                    ASSERT_TRUE(fit.has_value()) << "offset " << offset << " FWHM " << fwhm << " size " << size;
                    EXPECT_NEAR(fit->FwhmMajor, fwhm, 1e-3 * fwhm) << fit->ToString();
                    // The stars are drawn with the FWHM of their major axis, so elongation 1.6 at
                    // FWHM 8 means a minor axis of 5.
                    EXPECT_NEAR(fit->FwhmMinor, fwhm / elongation, 1e-3 * fwhm) << fit->ToString();
                }
            }
        }
    }
}

struct AccuracyCase {
    const char* Name;
    double Beta;
    double Fwhm;       // along the major axis, pixels of the data plane
    double Elongation; // major / minor
    bool Bayer;
    int Subsamples;            // 1: pixels sample the profile at their centres; 3: they integrate it
    double Peak;               // the faintest peak above the sky, counts; the brightest is twice that
    double FwhmTolerance;      // relative
    // Absolute because round stars have an eccentricity of 0, of which no fraction can be taken.
    double EccentricityMargin; // absolute
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const AccuracyCase& row, std::ostream* out) {
    *out << row.Name;
}

class MoffatPsfAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

// Frames of 40 stars over a sky of 1,000 with read noise 10, detected as the frame analysis detects them; the fit
// must find the geometric-mean FWHM and the eccentricity the stars were drawn with.
TEST_P(MoffatPsfAccuracy, FindsTheFwhmAndEccentricityOfTheStars) {
    const AccuracyCase& row = GetParam();
    // A data-plane pixel of a mosaic frame covers 2 x 2 mosaic pixels. The side, FWHM, margin and
    // spacing are therefore doubled for drawing: FWHM 3 is drawn 6 wide on a 1,280-pixel mosaic
    // and must still be measured as 3.
    const int scale = row.Bayer ? 2 : 1;
    const int side = 640 * scale;
    SyntheticFrameSettings settings{.Width = side,
                                    .Height = side,
                                    .Seed = 5,
                                    .SkyLevel = Sky,
                                    .ReadNoise = ReadNoise,
                                    .Subsamples = row.Subsamples};
    settings.Stars = MoffatField(side, side, row.Fwhm * scale, row.Elongation, row.Beta, row.Peak, 40.0 * scale);
    if (row.Bayer) {
        // Unequal gains give the three colours different levels, so that reading the mosaic
        // without evening them out would disturb the fit.
        settings.Bayer = SyntheticBayer{.Pattern = "GBRG", .GainRed = 0.7, .GainGreen = 1, .GainBlue = 0.5};
    }
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const std::vector<Star> stars = DetectStars(frame.Image);
    // Up to four of the 40 stars may go undetected. The check comes first so that a detection
    // failure isn't mistaken for a bad fit.
    ASSERT_GE(stars.size(), 36u);

    const auto measure = MoffatPsf::Measure(frame.Image, stars, Infinity);
    ASSERT_TRUE(measure.has_value());
    EXPECT_GE(measure->Count, 36);
    // The geometric mean sqrt(major x minor) equals major / sqrt(elongation). For FWHM 5 and
    // elongation 1.5 that is 4.08, and the eccentricity is sqrt(1 - 1 / 2.25) = 0.745.
    const double fwhm = row.Fwhm / std::sqrt(row.Elongation);
    const double eccentricity = std::sqrt(1 - 1 / (row.Elongation * row.Elongation));
    EXPECT_NEAR(measure->Fwhm / fwhm, 1, row.FwhmTolerance) << measure->ToString();
    EXPECT_NEAR(measure->Eccentricity, eccentricity, row.EccentricityMargin) << measure->ToString();
}

// Eccentricity sqrt(1 - (minor / major)^2) is steep near round: noise that makes one axis 0.25 % longer than the
// other reads as 0.07. Round stars at a peak signal-to-noise ratio of 500 ... 1,000 therefore measure about 0.06;
// only much brighter ones (10,000 ... 20,000) come within 0.03 of 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, MoffatPsfAccuracy,
    ::testing::Values(
        // The fitted exponent matches: FWHM 2 ... 8, round and 1.5 or 2 times longer than wide.
        AccuracyCase{"Fwhm2Round", 4, 2, 1, false, 1, 5000, 0.03, 0.1},
        AccuracyCase{"Fwhm2Elongated", 4, 2, 1.5, false, 1, 5000, 0.03, 0.03},
        AccuracyCase{"Fwhm3Round", 4, 3, 1, false, 1, 5000, 0.03, 0.1},
        AccuracyCase{"Fwhm5Elongated", 4, 5, 1.5, false, 1, 5000, 0.03, 0.03},
        AccuracyCase{"Fwhm8Round", 4, 8, 1, false, 1, 5000, 0.03, 0.1},
        AccuracyCase{"Fwhm8Elongated", 4, 8, 1.5, false, 1, 5000, 0.03, 0.03},
        AccuracyCase{"TwiceAsLongAsWide", 4, 6, 2, false, 1, 5000, 0.03, 0.03},
        AccuracyCase{"BrightFwhm3Round", 4, 3, 1, false, 1, 100000, 0.03, 0.03},
        AccuracyCase{"BrightFwhm8Round", 4, 8, 1, false, 1, 100000, 0.03, 0.03},
        // Pixels that integrate the light widen the smallest stars a little (1/12 pixel^2 of variance).
        AccuracyCase{"IntegratedFwhm3Round", 4, 3, 1, false, 3, 5000, 0.03, 0.1},
        AccuracyCase{"IntegratedFwhm5Elongated", 4, 5, 1.5, false, 3, 5000, 0.03, 0.03},
        // Other exponents are fitted with 4, which reads their FWHM 2 ... 3 % off.
        AccuracyCase{"Beta3Fwhm4Round", 3, 4, 1, false, 1, 5000, 0.04, 0.1},
        AccuracyCase{"Beta3Fwhm4Elongated", 3, 4, 1.5, false, 1, 5000, 0.04, 0.03},
        AccuracyCase{"Beta6Fwhm4Round", 6, 4, 1, false, 1, 5000, 0.04, 0.1},
        AccuracyCase{"Beta6Fwhm4Elongated", 6, 4, 1.5, false, 1, 5000, 0.04, 0.03},
        // On the mosaic, in binned pixels. The luminance estimate spreads each pixel over its neighbours (about
        // half a mosaic pixel squared of variance), which widens small stars: 5 % at FWHM 3, 2 ... 3 % at 5.
        AccuracyCase{"BayerFwhm3Round", 4, 3, 1, true, 1, 5000, 0.07, 0.1},
        AccuracyCase{"BayerFwhm3Elongated", 4, 3, 1.5, true, 1, 5000, 0.1, 0.04},
        AccuracyCase{"BayerFwhm5Round", 4, 5, 1, true, 1, 5000, 0.03, 0.1},
        AccuracyCase{"BayerFwhm5Elongated", 4, 5, 1.5, true, 1, 5000, 0.04, 0.03},
        AccuracyCase{"BayerFwhm8Elongated", 4, 8, 1.5, true, 3, 5000, 0.03, 0.03}),
    [](const ::testing::TestParamInfo<AccuracyCase>& info) { return std::string(info.param.Name); });

// Ten detected stars of a small frame, and lists that repeat them to any length.
std::vector<Star> Repeated(const std::vector<Star>& stars, std::size_t count) {
    // The stars must not be empty when count is above zero, because the index is taken modulo
    // their number.
    std::vector<Star> list;
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(stars[i % stars.size()]);
    }
    return list;
}

SyntheticFrame TenStars() {
    SyntheticFrameSettings settings{.Width = 400, .Height = 200, .SkyLevel = Sky, .ReadNoise = ReadNoise};
    settings.Stars = MoffatField(400, 200, 4, 1.2, 4, 4000, 30);
    // Keeps the first ten stars. The field has to supply at least that many, since resize would
    // otherwise append default-constructed ones.
    settings.Stars.resize(10);
    return MakeSyntheticFrame(settings);
}

// The step is the list length divided by 1,000, rounded up. A list of 1,001 has step 2 and visits
// indices 0, 2 ... 1000, which is 501 stars; 2,500 has step 3 and gives 834. Count holds the stars
// that were fitted, so the exact numbers also need each visited star to fit.
TEST(MoffatPsf, MeasureFitsEveryKthStarOfLongLists) {
    const SyntheticFrame frame = TenStars();
    const std::vector<Star> stars = DetectStars(frame.Image);
    ASSERT_EQ(stars.size(), 10u);
    for (const auto& [listed, fitted] :
         std::vector<std::pair<std::size_t, int>>{{1000, 1000}, {1001, 501}, {2500, 834}}) {
        const auto measure = MoffatPsf::Measure(frame.Image, Repeated(stars, listed), Infinity);
        ASSERT_TRUE(measure.has_value());
        EXPECT_EQ(measure->Count, fitted) << listed << " stars listed";
    }
}

TEST(MoffatPsf, MeasureNeedsFiveFittedStars) {
    const SyntheticFrame frame = TenStars();
    std::vector<Star> stars = DetectStars(frame.Image);
    ASSERT_EQ(stars.size(), 10u);
    stars.resize(5);
    const auto five = MoffatPsf::Measure(frame.Image, stars, Infinity);
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(five->Count, 5);
    // A star moved onto empty sky does not fit; one moved to the edge is not tried.
    stars[0].X = 200;
    stars[0].Y = 5;
    stars[1].X = 2;
    EXPECT_FALSE(MoffatPsf::Measure(frame.Image, stars, Infinity).has_value());
    // Saturated everywhere (a level below the sky) nothing fits.
    EXPECT_FALSE(MoffatPsf::Measure(frame.Image, DetectStars(frame.Image), Sky - 100).has_value());
    // An empty list is an ordinary case with no result, not an error.
    EXPECT_FALSE(MoffatPsf::Measure(frame.Image, {}, Infinity).has_value());
}

TEST(MoffatPsf, MeasureIsTheSameOnOneThreadAsOnMany) {
    SyntheticFrameSettings settings{.Width = 1024, .Height = 1024, .SkyLevel = Sky, .ReadNoise = ReadNoise};
    settings.Stars = RandomStarField({.Count = 400,
                                      .Width = 1024,
                                      .Height = 1024,
                                      .MinFlux = 5000,
                                      .MaxFlux = 200000,
                                      .Fwhm = 3.5,
                                      .Elongation = 1.2,
                                      .Shape = StarShape::Moffat,
                                      .Beta = 3.5});
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const std::vector<Star> stars = DetectStars(frame.Image);
    std::optional<MoffatMeasure> single;
    // An arena of one slot forces the work onto a single thread, and the second call uses the
    // default arena. The frame and the star list are shared, so only the scheduling differs.
    tbb::task_arena(1).execute([&] { single = MoffatPsf::Measure(frame.Image, stars, Infinity); });
    const auto many = MoffatPsf::Measure(frame.Image, stars, Infinity);
    // Two empty optionals compare equal, so without this check a measurement that failed both
    // times would pass.
    ASSERT_TRUE(single.has_value());
    // The comparison is exact. Floating-point sums depend on their order, so results have to be
    // combined in an order that doesn't depend on which thread finishes first.
    EXPECT_EQ(single, many);
}

TEST(MoffatPsf, MeasureRefusesADataPlaneOfTheWrongSize) {
    FitsImage image = FlatPicture(10, 10, 0);
    // One sample short of 10 x 10. The star list is empty too, so the size check has to run before
    // the early answer that an empty list gets.
    image.Data.resize(99);
    EXPECT_THAT(
        [&] { MoffatPsf::Measure(image, {}, Infinity); },
        ThrowsMessage<std::invalid_argument>(StrEq("The picture's data plane does not hold width x height samples")));
}

} // namespace
} // namespace halvorn
