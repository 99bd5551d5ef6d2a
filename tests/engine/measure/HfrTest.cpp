#include "measure/Hfr.h"

#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "support/StarMeasurePrinters.h"
#include "support/StarPrinters.h"
#include "support/SyntheticFrame.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tbb/task_arena.h>
#include <vector>

namespace halvorn {
namespace {

using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using ::testing::StrEq;
using testing::SyntheticFrame;
using testing::SyntheticFrameSettings;
using ::testing::ThrowsMessage;

constexpr float Sky = 100;

FitsImage FlatPicture(int width, int height, float value) {
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
    return image;
}

void Set(FitsImage& image, int x, int y, float value) {
    image.Data[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) + static_cast<std::size_t>(x)] =
        value;
}

std::vector<Star> DetectStars(const FitsImage& image) {
    return StarDetector::DetectWithDefaults(image);
}

double MedianSize(const std::vector<Star>& stars) {
    std::vector<double> sizes;
    for (const Star& star : stars) {
        sizes.push_back(star.Fwhm);
    }
    return Stats::Median(sizes);
}

// All the light of one pixel lies in one half-pixel ring, so the radius is that ring's middle: (2d + 0.5) / 2 for
// a whole-number distance d. The histogram reaches R = ceil(3 x size), held to 4 ... 40, with size 3 for a star
// without a region size.
TEST(Hfr, ReachesThreeStarSizesOut) {
    FitsImage image = FlatPicture(100, 60, Sky);
    const Star unsized{.X = 30, .Y = 30, .Fwhm = 0, .Background = Sky};
    Set(image, 38, 30, 500);
    EXPECT_DOUBLE_EQ(Hfr::MeasureStar(image, unsized, 0), 8.25);
    Set(image, 38, 30, Sky);
    Set(image, 30, 39, 500); // at R = 9 exactly: still inside
    EXPECT_DOUBLE_EQ(Hfr::MeasureStar(image, unsized, 0), 9.25);
    Set(image, 30, 39, Sky);
    Set(image, 20, 30, 500); // at 10: outside size 3, inside size 4 (R = 12)
    EXPECT_EQ(Hfr::MeasureStar(image, unsized, 0), 0);
    EXPECT_DOUBLE_EQ(Hfr::MeasureStar(image, Star{.X = 30, .Y = 30, .Fwhm = 4, .Background = Sky}, 0), 10.25);
    // The smallest reach is 4 and the largest 40.
    EXPECT_EQ(Hfr::MeasureStar(image, Star{.X = 30, .Y = 30, .Fwhm = 0.5, .Background = Sky}, 0), 0);
    EXPECT_DOUBLE_EQ(Hfr::MeasureStar(image, Star{.X = 45, .Y = 30, .Fwhm = 100, .Background = Sky}, 0), 25.25);
    EXPECT_EQ(Hfr::MeasureStar(image, Star{.X = 61, .Y = 30, .Fwhm = 100, .Background = Sky}, 0), 0);
}

TEST(Hfr, InterpolatesInsideTheRingThatHoldsHalfTheLight) {
    FitsImage image = FlatPicture(60, 60, Sky);
    // 300 in the centre (ring 0), 100 at distance 1 (ring 2): half of 400 falls 2/3 through ring 0.
    Set(image, 30, 30, Sky + 300);
    Set(image, 31, 30, Sky + 100);
    const Star star{.X = 30, .Y = 30, .Fwhm = 2, .Background = Sky};
    EXPECT_NEAR(Hfr::MeasureStar(image, star, 0), (2.0 / 3) / 2, 1e-12);
    // Pixels below the sky are left out rather than subtracted.
    Set(image, 29, 30, Sky - 1000);
    EXPECT_NEAR(Hfr::MeasureStar(image, star, 0), (2.0 / 3) / 2, 1e-12);
}

TEST(Hfr, MeasuresAgainstTheFallbackSkyWhenTheStarHasNone) {
    FitsImage image = FlatPicture(60, 60, Sky);
    Set(image, 30, 30, Sky + 300);
    Set(image, 31, 30, Sky + 100);
    const Star withSky{.X = 30, .Y = 30, .Fwhm = 2, .Background = Sky};
    const Star withoutSky{.X = 30, .Y = 30, .Fwhm = 2, .Background = 0};
    EXPECT_EQ(Hfr::MeasureStar(image, withoutSky, Sky), Hfr::MeasureStar(image, withSky, 0));
    // Measured against a sky of 0, the flat sky itself is light out to the histogram's edge.
    EXPECT_GT(Hfr::MeasureStar(image, withoutSky, 0), 3);
    // Nothing above the sky: no radius.
    EXPECT_EQ(Hfr::MeasureStar(FlatPicture(60, 60, Sky), withSky, 0), 0);
}

TEST(Hfr, MeasuresAStarAtTheEdgeOnThePartInsideThePicture) {
    SyntheticFrameSettings settings{.Width = 64, .Height = 64, .SkyLevel = Sky, .ReadNoise = 0, .Subsamples = 1};
    settings.Stars = {{.X = 2, .Y = 32, .Flux = 50000, .Fwhm = 3}, {.X = 32, .Y = 32, .Flux = 50000, .Fwhm = 3}};
    const FitsImage image = MakeSyntheticFrame(settings).Image;
    const double atEdge = Hfr::MeasureStar(image, Star{.X = 2, .Y = 32, .Fwhm = 6, .Background = Sky}, 0);
    const double inside = Hfr::MeasureStar(image, Star{.X = 32, .Y = 32, .Fwhm = 6, .Background = Sky}, 0);
    EXPECT_GT(atEdge, 0);
    EXPECT_NEAR(atEdge, inside, 0.15 * inside);
    // Centres far outside the picture, or not numbers, have no radius.
    EXPECT_EQ(Hfr::MeasureStar(image, Star{.X = -1e300, .Y = 32, .Fwhm = 6, .Background = Sky}, 0), 0);
    EXPECT_EQ(Hfr::MeasureStar(image, Star{.X = std::nan(""), .Y = 32, .Fwhm = 6, .Background = Sky}, 0), 0);
}

TEST(Hfr, SummarisesByTheMedianAndTheRobustSpread) {
    FitsImage image = FlatPicture(200, 40, Sky);
    // Single-pixel stars at distances 1, 2 and 5 from their centres: radii 1.25, 2.25 and 5.25.
    std::vector<Star> stars;
    const int distances[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i) {
        const int x = 30 + 50 * i;
        Set(image, x + distances[i], 20, 500);
        stars.push_back(Star{.X = static_cast<double>(x), .Y = 20, .Fwhm = 3, .Background = Sky});
    }
    // Deviations from 2.25 are 1, 0 and 3: median 1.
    EXPECT_EQ(Hfr::Measure(image, stars, 0, 0), (HfrSummary{.Median = 2.25, .Spread = 1.4826, .Count = 3}));
    // A reference size passes over stars of less than half or more than twice it.
    stars[2].Fwhm = 6.1;
    EXPECT_EQ(Hfr::Measure(image, stars, 0, 3), (HfrSummary{.Median = 1.75, .Spread = 1.4826 * 0.5, .Count = 2}));
    stars[0].Fwhm = 1.4;
    EXPECT_EQ(Hfr::Measure(image, stars, 0, 3).Count, 1);
    // Saturated stars are left out; with all of them saturated nothing is measured.
    for (Star& star : stars) {
        star.Saturated = true;
    }
    EXPECT_EQ(Hfr::Measure(image, stars, 0, 0), HfrSummary{});
    EXPECT_EQ(Hfr::Measure(image, {}, 0, 0), HfrSummary{});
}

struct GaussianCase {
    const char* Name;
    double Fwhm;    // pixels
    int Subsamples; // 1: pixels sample the profile at their centres; 3: they integrate it
};

void PrintTo(const GaussianCase& row, std::ostream* out) {
    *out << row.Name;
}

class HfrOfGaussianStars : public ::testing::TestWithParam<GaussianCase> {};

// The radius enclosing half the light of a 2-D Gaussian: 1 - exp(-r^2 / 2 sigma^2) = 1/2 gives
// r = sigma sqrt(2 ln 2) = FWHM / 2. The stars are bright (peaks 4,000 ... 20,000 over read noise 2) because the
// histogram adds only pixels above the sky: out to three region sizes, the positive half of the sky noise is light
// too, and at read noise 10 it widens these stars by 7 ... 9 %. Measured as the frame analysis measures them.
TEST_P(HfrOfGaussianStars, FindsHalfTheFwhm) {
    const GaussianCase& row = GetParam();
    constexpr double SigmaPerFwhm = 1 / 2.354820045030949;
    const double sigma = row.Fwhm * SigmaPerFwhm;
    const double fluxForPeak = 2 * M_PI * sigma * sigma;
    SyntheticFrameSettings settings{
        .Width = 640, .Height = 640, .Seed = 3, .SkyLevel = 1000, .ReadNoise = 2, .Subsamples = row.Subsamples};
    settings.Stars = RandomStarField({.Count = 40,
                                      .Width = 640,
                                      .Height = 640,
                                      .Margin = 45,
                                      .MinSeparation = 70,
                                      .MinFlux = 4000 * fluxForPeak,
                                      .MaxFlux = 20000 * fluxForPeak,
                                      .Fwhm = row.Fwhm,
                                      .Seed = 3});
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const std::vector<Star> stars = DetectStars(frame.Image);
    ASSERT_GE(stars.size(), 36u);
    const HfrSummary summary = Hfr::Measure(frame.Image, stars, 1000, MedianSize(stars));
    EXPECT_GE(summary.Count, 36);
    const double analytic = sigma * std::sqrt(2 * std::log(2.0));
    EXPECT_NEAR(summary.Median / analytic, 1, 0.05) << summary.ToString();
}

INSTANTIATE_TEST_SUITE_P(Frames, HfrOfGaussianStars,
                         ::testing::Values(GaussianCase{"Fwhm2", 2, 1}, GaussianCase{"Fwhm3", 3, 3},
                                           GaussianCase{"Fwhm4", 4, 3}, GaussianCase{"Fwhm6", 6, 3},
                                           GaussianCase{"Fwhm8", 8, 3}),
                         [](const ::testing::TestParamInfo<GaussianCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(Hfr, MeasureIsTheSameOnOneThreadAsOnMany) {
    SyntheticFrameSettings settings{.Width = 1024, .Height = 1024, .SkyLevel = 1000, .ReadNoise = 10};
    settings.Stars =
        RandomStarField({.Count = 500, .Width = 1024, .Height = 1024, .MinFlux = 3000, .MaxFlux = 300000, .Fwhm = 3});
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const std::vector<Star> stars = DetectStars(frame.Image);
    HfrSummary single;
    tbb::task_arena(1).execute([&] { single = Hfr::Measure(frame.Image, stars, 1000, MedianSize(stars)); });
    EXPECT_GT(single.Count, 400);
    EXPECT_EQ(Hfr::Measure(frame.Image, stars, 1000, MedianSize(stars)), single);
}

TEST(Hfr, RefusesADataPlaneOfTheWrongSize) {
    FitsImage image = FlatPicture(10, 10, 0);
    image.Data.resize(99);
    const Star star{.X = 5, .Y = 5};
    EXPECT_THAT(
        [&] { Hfr::MeasureStar(image, star, 0); },
        ThrowsMessage<std::invalid_argument>(StrEq("The picture's data plane does not hold width x height samples")));
    EXPECT_THAT(
        [&] { Hfr::Measure(image, std::vector<Star>{star}, 0, 0); },
        ThrowsMessage<std::invalid_argument>(StrEq("The picture's data plane does not hold width x height samples")));
}

} // namespace
} // namespace halvorn
