#include "measure/Photometry.h"

#include "measure/StarDetector.h"
#include "pictures/FitsImage.h"
#include "support/StarPrinters.h"
#include "support/SyntheticFrame.h"

#include <algorithm>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <tbb/task_arena.h>
#include <tuple>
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

// Adds to every pixel whose squared distance from (cx, cy) lies in [from, to].
void AddInRing(FitsImage& image, int cx, int cy, int from, int to, float value) {
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const int distance2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (distance2 >= from && distance2 <= to) {
                image.Data[static_cast<std::size_t>(y * image.Width + x)] += value;
            }
        }
    }
}

double ApFluxOf(const FitsImage& image, const Star& star, double fwhm) {
    std::vector<Star> stars{star};
    Photometry::Measure(image, stars, fwhm);
    return stars[0].ApFlux;
}

std::vector<Star> DetectStars(const FitsImage& image) {
    return StarDetector::DetectWithDefaults(image);
}

// A 41 x 41 plane of sky 100 with a star of 50 per pixel within 2 pixels of (20, 20), and a ring from 4 to 6
// pixels holding sky values 100, 101, 102 ... by the order the pixels are met (row by row).
struct RingPlane {
    std::vector<float> Samples = std::vector<float>(41 * 41, Sky);
    std::vector<double> RingValues;
    int ApertureCount = 0;

    RingPlane() {
        for (int y = 0; y < 41; ++y) {
            for (int x = 0; x < 41; ++x) {
                const int distance2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
                float& value = Samples[static_cast<std::size_t>(y * 41 + x)];
                if (distance2 <= 4) {
                    value += 50;
                    ++ApertureCount;
                } else if (distance2 >= 16 && distance2 <= 36) {
                    value = Sky + static_cast<float>(RingValues.size());
                    RingValues.push_back(value);
                }
            }
        }
    }

    DataPlane Plane() const { return {.Samples = Samples, .Width = 41, .Height = 41}; }
    double ApertureSum() const { return ApertureCount * (Sky + 50.0); }
};

Photometry::Ring RingOf(Photometry::SkyLevel sky) {
    return {.Radius = 2, .RingInner = 4, .RingOuter = 6, .BoxReach = 7, .FewestRingPixels = 20, .Sky = sky};
}

TEST(Photometry, ApertureFluxTakesTheSkyLevelItIsAskedFor) {
    const RingPlane ring;
    std::vector<double> sorted = ring.RingValues;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    ASSERT_EQ(n % 2, 0u) << "the even count tells the general median from the upper one";
    const struct {
        Photometry::SkyLevel Sky;
        double Level;
    } cases[] = {
        {Photometry::SkyLevel::Median, (sorted[n / 2 - 1] + sorted[n / 2]) / 2},
        {Photometry::SkyLevel::UpperMedian, sorted[n / 2]},
        {Photometry::SkyLevel::LowerQuartile, sorted[n / 4]},
    };
    std::vector<double> scratch;
    for (const auto& row : cases) {
        const double flux = Photometry::ApertureFlux(ring.Plane(), 20, 20, RingOf(row.Sky), scratch);
        EXPECT_EQ(flux, ring.ApertureSum() - row.Level * ring.ApertureCount) << static_cast<int>(row.Sky);
        EXPECT_EQ(scratch.size(), n);
    }
}

TEST(Photometry, ApertureFluxRefusesWhatSpoilsTheMeasurement) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> scratch;
    const auto fluxOf = [&](const RingPlane& ring, Photometry::Ring options, double x = 20, double y = 20) {
        return Photometry::ApertureFlux(ring.Plane(), x, y, options, scratch);
    };
    const Photometry::Ring plain = RingOf(Photometry::SkyLevel::UpperMedian);
    Photometry::Ring sound = plain;
    sound.WholeSquareSound = true;
    Photometry::Ring noZero = sound;
    noZero.ZeroIsNoData = true;

    const RingPlane clean;
    const double expected = fluxOf(clean, plain);
    ASSERT_FALSE(std::isnan(expected));
    EXPECT_EQ(fluxOf(clean, sound), expected);
    EXPECT_EQ(fluxOf(clean, noZero), expected);

    // A NaN in a corner of the square, outside the ring: only a sound square refuses it.
    RingPlane corner;
    corner.Samples[static_cast<std::size_t>(13 * 41 + 13)] = static_cast<float>(NaN);
    EXPECT_EQ(fluxOf(corner, plain), expected);
    EXPECT_TRUE(std::isnan(fluxOf(corner, sound)));
    // A zero there: only the ring that takes 0 for no data refuses it.
    corner.Samples[static_cast<std::size_t>(13 * 41 + 13)] = 0;
    EXPECT_EQ(fluxOf(corner, sound), expected);
    EXPECT_TRUE(std::isnan(fluxOf(corner, noZero)));

    // The square must lie inside the plane: a reach of 7 fits at 7 and 33, not at 6 or 34; nor does a NaN position.
    EXPECT_FALSE(std::isnan(fluxOf(clean, plain, 7, 33)));
    EXPECT_TRUE(std::isnan(fluxOf(clean, plain, 6, 20)));
    EXPECT_TRUE(std::isnan(fluxOf(clean, plain, 20, 34)));
    EXPECT_TRUE(std::isnan(fluxOf(clean, plain, NaN, 20)));
    Photometry::Ring negative = plain;
    negative.BoxReach = -1e300;
    EXPECT_TRUE(std::isnan(fluxOf(clean, negative)));

    // Too few ring pixels, or none in the aperture.
    Photometry::Ring demanding = plain;
    demanding.FewestRingPixels = clean.RingValues.size() + 1;
    EXPECT_TRUE(std::isnan(fluxOf(clean, demanding)));
    Photometry::Ring empty = plain;
    empty.Radius = 0.1;
    EXPECT_TRUE(std::isnan(fluxOf(clean, empty, 20.5, 20.5)));
}

// The sky's share of the aperture in float: count x level rounded to a float before it is taken off the sum.
TEST(Photometry, ApertureFluxCanTakeTheSkyShareInFloat) {
    RingPlane ring;
    // A sky level whose multiple by the aperture count (13) is not a float: every ring pixel the float after 1.
    const float level = 1.0f + std::numeric_limits<float>::epsilon();
    for (std::size_t i = 0; i < ring.Samples.size(); ++i) {
        const int x = static_cast<int>(i % 41);
        const int y = static_cast<int>(i / 41);
        const int distance2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
        if (distance2 >= 16 && distance2 <= 36) {
            ring.Samples[i] = level;
        }
    }
    Photometry::Ring options = RingOf(Photometry::SkyLevel::UpperMedian);
    std::vector<double> scratch;
    const double inDouble = Photometry::ApertureFlux(ring.Plane(), 20, 20, options, scratch);
    options.SkyShareInFloat = true;
    const double inFloat = Photometry::ApertureFlux(ring.Plane(), 20, 20, options, scratch);
    const float share = static_cast<float>(ring.ApertureCount) * level;
    EXPECT_EQ(inDouble, ring.ApertureSum() - static_cast<double>(level) * ring.ApertureCount);
    EXPECT_EQ(inFloat, ring.ApertureSum() - static_cast<double>(share));
    EXPECT_NE(inFloat, inDouble);
}

// FWHM 1 gives an aperture of radius 3 and a ring from 5 to 8; FWHM 4 gives 10, and 16 to 24.
TEST(Photometry, SumsTheApertureLessTheRingMedian) {
    for (const auto& [fwhm, aperture, inner, outer] :
         std::vector<std::tuple<double, int, int, int>>{{1, 3, 5, 8}, {4, 10, 16, 24}}) {
        SCOPED_TRACE(fwhm);
        const int size = 2 * outer + 11;
        const int c = size / 2;
        FitsImage image = FlatPicture(size, size, Sky);
        const Star star{.X = static_cast<double>(c), .Y = static_cast<double>(c)};
        int count = 0; // pixels in the aperture
        int onRim = 0; // of them, those at exactly its radius
        for (int y = -aperture; y <= aperture; ++y) {
            for (int x = -aperture; x <= aperture; ++x) {
                count += x * x + y * y <= aperture * aperture;
                onRim += x * x + y * y == aperture * aperture;
            }
        }
        AddInRing(image, c, c, aperture * aperture, aperture * aperture, 50);
        const double rim = 50.0 * onRim;
        EXPECT_DOUBLE_EQ(ApFluxOf(image, star, fwhm), rim);
        // Light between the aperture and the ring counts nowhere; a brighter ring is sky to subtract.
        AddInRing(image, c, c, aperture * aperture + 1, inner * inner - 1, 1000);
        AddInRing(image, c, c, inner * inner, outer * outer, 0.25f);
        EXPECT_NEAR(ApFluxOf(image, star, fwhm), rim - 0.25 * count, 1e-9);
        // Just outside the ring a brighter sky changes nothing.
        AddInRing(image, c, c, outer * outer + 1, 4 * outer * outer, 500);
        EXPECT_NEAR(ApFluxOf(image, star, fwhm), rim - 0.25 * count, 1e-9);
    }
}

TEST(Photometry, SkipsStarsWhoseSquareReachesPastTheEdge) {
    // FWHM 1: the square around the nearest pixel reaches 8 pixels out.
    FitsImage image = FlatPicture(40, 40, Sky);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            image.Data[static_cast<std::size_t>(y * 40 + x)] += static_cast<float>(x == 8 || x == 31 ? 100 : 0);
        }
    }
    EXPECT_GT(ApFluxOf(image, Star{.X = 8, .Y = 20}, 1), 0);
    EXPECT_GT(ApFluxOf(image, Star{.X = 7.5, .Y = 20}, 1), 0); // 7.5 rounds to the even 8
    EXPECT_TRUE(std::isnan(ApFluxOf(image, Star{.X = 7.4, .Y = 20}, 1)));
    EXPECT_GT(ApFluxOf(image, Star{.X = 31, .Y = 20}, 1), 0);
    EXPECT_TRUE(std::isnan(ApFluxOf(image, Star{.X = 31.6, .Y = 20}, 1)));
    EXPECT_TRUE(std::isnan(ApFluxOf(image, Star{.X = 20, .Y = 7}, 1)));
    EXPECT_TRUE(std::isnan(ApFluxOf(image, Star{.X = 20, .Y = 32}, 1)));
    EXPECT_TRUE(std::isnan(ApFluxOf(image, Star{.X = std::nan(""), .Y = 20}, 1)));
    // A frame star size so large that no square fits marks every star.
    EXPECT_TRUE(std::isnan(ApFluxOf(image, Star{.X = 20, .Y = 20}, 1e300)));
}

TEST(Photometry, LeavesNaNWhereThereIsNoPositiveFlux) {
    FitsImage image = FlatPicture(60, 60, Sky);
    AddInRing(image, 30, 30, 0, 2, -40); // a dark spot: the aperture sum is below the sky
    EXPECT_TRUE(std::isnan(ApFluxOf(image, Star{.X = 30, .Y = 30, .ApFlux = 5}, 1)));
    AddInRing(image, 30, 30, 0, 2, 400);
    EXPECT_TRUE(std::isnan(ApFluxOf(image, Star{.X = 30, .Y = 30, .Saturated = true}, 1)));
    EXPECT_GT(ApFluxOf(image, Star{.X = 30, .Y = 30}, 1), 0);
}

TEST(Photometry, LeavesTheStarsAloneWithoutAFrameStarSize) {
    const FitsImage image = FlatPicture(60, 60, Sky);
    std::vector<Star> stars{Star{.X = 30, .Y = 30, .ApFlux = 7}};
    for (const double fwhm : {0.0, -1.0, std::nan("")}) {
        Photometry::Measure(image, stars, fwhm);
        EXPECT_EQ(stars[0].ApFlux, 7);
    }
}

// Bright Gaussian stars: an aperture of 2.5 FWHM holds all but a trace of their light.
TEST(Photometry, RecoversTheFluxOfGaussianStars) {
    SyntheticFrameSettings settings{.Width = 800, .Height = 800, .SkyLevel = 1000, .ReadNoise = 10};
    settings.Stars = RandomStarField({.Count = 60,
                                      .Width = 800,
                                      .Height = 800,
                                      .Margin = 40,
                                      .MinSeparation = 50,
                                      .MinFlux = 100000,
                                      .MaxFlux = 400000,
                                      .Fwhm = 3.5});
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    std::vector<Star> stars = DetectStars(frame.Image);
    ASSERT_EQ(stars.size(), frame.Stars.size());
    Photometry::Measure(frame.Image, stars, 3.5);
    int matched = 0;
    for (const Star& star : stars) {
        for (const auto& truth : frame.Stars) {
            if (std::hypot(star.X - truth.X, star.Y - truth.Y) < 1) {
                EXPECT_NEAR(star.ApFlux / truth.Flux, 1, 0.01) << star.ToString();
                ++matched;
            }
        }
    }
    EXPECT_EQ(matched, static_cast<int>(stars.size()));
}

TEST(Photometry, IsTheSameOnOneThreadAsOnMany) {
    SyntheticFrameSettings settings{.Width = 1024, .Height = 1024, .SkyLevel = 1000, .ReadNoise = 10};
    settings.Stars =
        RandomStarField({.Count = 1500, .Width = 1024, .Height = 1024, .MinFlux = 3000, .MaxFlux = 300000, .Fwhm = 3});
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    std::vector<Star> single = DetectStars(frame.Image);
    ASSERT_GT(single.size(), 600u); // more than two ranges of 256 stars
    std::vector<Star> many = single;
    tbb::task_arena(1).execute([&] { Photometry::Measure(frame.Image, single, 3); });
    Photometry::Measure(frame.Image, many, 3);
    EXPECT_EQ(single, many);
}

TEST(Photometry, RefusesADataPlaneOfTheWrongSize) {
    FitsImage image = FlatPicture(10, 10, 0);
    image.Data.resize(99);
    std::vector<Star> stars(1);
    EXPECT_THAT(
        [&] { Photometry::Measure(image, stars, 2); },
        ThrowsMessage<std::invalid_argument>(StrEq("The picture's data plane does not hold width x height samples")));
}

} // namespace
} // namespace halvorn
