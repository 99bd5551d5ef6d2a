/*
 * Checks how a stack taken through a dual-band filter is split into the line in red and an OIII
 * plane merged from green and blue. Synthetic planes with known skies, noise and leakage go in,
 * and the tests read back the pedestal, the noise, the note and single pixels. Refused input, the
 * scale between blue and green, and the merge of two OIII planes are tested on their own.
 */
#include "colour/DualBandExtract.h"

#include "colour/NarrowbandStatistics.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace halvorn {
namespace {

constexpr int Width = 200;
constexpr int Height = 150;
constexpr std::size_t Pixels = static_cast<std::size_t>(Width) * Height;

// Planes that are to count as independent need different seeds; with the same seed their noise
// would be identical and averaging them would not lower it.
std::vector<float> Noisy(double sky, double sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(sky, sigma);
    std::vector<float> plane(Pixels);
    for (float& value : plane) {
        value = static_cast<float>(noise(random));
    }
    return plane;
}

TEST(DualBandExtract, SplitRefusesOtherThanThreePlanes) {
    const std::vector<float> plane = Noisy(100, 2, 1);
    const std::vector<std::span<const float>> two{plane, plane};
    EXPECT_THAT([&] { DualBandExtract::Split(two, Width, Height, "Ha", NumberCulture::Invariant()); },
                ::testing::ThrowsMessage<std::invalid_argument>(
                    ::testing::StrEq("A dual-band stack needs red, green and blue planes.")));
}

TEST(DualBandExtract, SplitRefusesANoiselessStack) {
    // A constant plane has a level but no spread. The failure is an InvalidOperation, unlike the
    // wrong plane count above, because the call is well formed and the data is what can't be used.
    const std::vector<float> flat(Pixels, 100);
    const std::vector<std::span<const float>> planes{flat, flat, flat};
    EXPECT_THAT([&] { DualBandExtract::Split(planes, Width, Height, "Ha", NumberCulture::Invariant()); },
                ::testing::ThrowsMessage<InvalidOperation>(
                    ::testing::StrEq("The sky noise of the dual-band stack could not be measured.")));
}

struct RatioCase {
    const char* Label;
    int BrightPixels;
    double Ratio; // green over blue signal there
    double Expected;
};

class BlueToGreenRatios : public ::testing::TestWithParam<RatioCase> {};

// The result is the green signal over the blue one, both above their skies. A ratio of 2 sets
// green to 210 and blue to 110, so (210 - 10) / (110 - 10) = 2.
TEST_P(BlueToGreenRatios, AreTheClampedMedianOfBrightPixels) {
    const RatioCase& c = GetParam();
    // The remaining pixels sit exactly on the sky of 10 and carry no signal, so they must not
    // enter the median.
    std::vector<float> green(Pixels, 10);
    std::vector<float> blue(Pixels, 10);
    for (int k = 0; k < c.BrightPixels; ++k) {
        blue[static_cast<std::size_t>(k)] = 110;
        green[static_cast<std::size_t>(k)] = static_cast<float>(10 + 100 * c.Ratio);
    }
    EXPECT_NEAR(DualBandExtract::BlueToGreen(green, blue, 10, 1, 10, 1, Pixels), c.Expected, 1e-5);
}

// The first two cases bracket the minimum: 199 bright pixels fall back to the neutral 1, 200 are
// enough to be measured. The third shows the upper limit of 4.
INSTANTIATE_TEST_SUITE_P(Table, BlueToGreenRatios,
                         ::testing::Values(RatioCase{"TooFew", 199, 2, 1}, RatioCase{"Enough", 200, 2, 2},
                                           RatioCase{"SixClampedToFour", 500, 6, 4}),
                         [](const auto& info) { return std::string(info.param.Label); });

struct PedestalCase {
    const char* Label;
    double GreenSky;
    double Pedestal;
};

class DualBandPedestals : public ::testing::TestWithParam<PedestalCase> {};

TEST_P(DualBandPedestals, AreTheGreenSkyAtLeastOneHundred) {
    const std::vector<float> red = Noisy(300, 3, 1);
    const std::vector<float> green = Noisy(GetParam().GreenSky, 3, 2);
    std::vector<float> blue = Noisy(GetParam().GreenSky, 3, 3);
    // A zero means no data in this plane, while red and green still hold values at the same pixel.
    blue[7] = 0;
    const std::vector<std::span<const float>> planes{red, green, blue};
    const DualBandPlanes split = DualBandExtract::Split(planes, Width, Height, "Ha", NumberCulture::Invariant());
    // Measured with the same function on the same plane, so the two float comparisons below can be
    // tight. The nominal sky would be off by the sampling error.
    const double pedestal = std::max(100.0, NarrowbandStatistics::SkyOf(green, Width, Height));
    EXPECT_NEAR(pedestal, GetParam().Pedestal, 0.5);
    // One missing plane blanks the pixel in both outputs, even in the line plane, where red has
    // data.
    EXPECT_FLOAT_EQ(split.Line[7], static_cast<float>(pedestal)) << "no blue: the pedestal";
    EXPECT_FLOAT_EQ(split.Oiii[7], static_cast<float>(pedestal));
    // Red is moved from its own sky to the pedestal: a red of 303 becomes about 103 for the faint
    // sky and 903 for the bright one. The tolerance covers the gap between the nominal 300 and the
    // measured sky.
    EXPECT_NEAR(split.Line[8], red[8] - 300 + pedestal, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Table, DualBandPedestals,
                         ::testing::Values(PedestalCase{"FaintSky", 40, 100}, PedestalCase{"BrightSky", 900, 900}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(DualBandExtract, EqualNoiseHalvesTheVarianceAndSaysSo) {
    const std::vector<float> red = Noisy(300, 4, 1);
    const std::vector<float> green = Noisy(200, 4, 2);
    const std::vector<float> blue = Noisy(150, 4, 3);
    const std::vector<std::span<const float>> planes{red, green, blue};
    const DualBandPlanes split = DualBandExtract::Split(planes, Width, Height, "SII", NumberCulture::Invariant());
    // Two equally noisy planes get equal weight, so sigma 4 falls to 4 / 1.414 = 2.83, the 0.71 in
    // the note. The planes hold no signal to compare, so the scale of blue stays at 1.00.
    EXPECT_NEAR(split.OiiiSigma, split.LineSigma / std::sqrt(2.0), 0.3);
    EXPECT_EQ(split.Note, "SII from the red; OIII from green and blue (blue \u00d71.00, noise 0.71\u00d7 the better "
                          "of the two)");
}

TEST(DualBandExtract, TheLinesLeakIsTakenOutOfOiii) {
    std::vector<float> red = Noisy(300, 2, 1);
    std::vector<float> green = Noisy(200, 2, 2);
    std::vector<float> blue = Noisy(150, 2, 3);
    // A patch of pure line light that leaks 8 % into green and 3 % into blue.
    for (std::size_t i = 5000; i < 9000; ++i) {
        // The patch covers 4000 of 30000 pixels, so the skies are still set by the rest. It adds
        // 500 to red, 40 to green and 15 to blue.
        red[i] += 500;
        green[i] += 0.08F * 500;
        blue[i] += 0.03F * 500;
    }
    const std::vector<std::span<const float>> planes{red, green, blue};
    const DualBandPlanes split = DualBandExtract::Split(planes, Width, Height, "Ha", NumberCulture::Invariant());
    double sum = 0;
    for (std::size_t i = 5000; i < 9000; ++i) {
        // 200 is the pedestal here, since the green sky lies above the minimum of 100.
        sum += split.Oiii[i] - 200;
    }
    // Averaged over 4000 pixels the noise is far below 0.1, so the tolerance is there for the
    // error of the estimated leak.
    EXPECT_NEAR(sum / 4000, 0, 1.5);
}

TEST(DualBandExtract, CombineOiiiPlanesTakesWhateverPlaneHasData) {
    const std::vector<float> green = Noisy(200, 2, 2);
    std::vector<float> blue = Noisy(150, 2, 3);
    blue[3] = 0;
    const auto [oiii, sigma] = DualBandExtract::CombineOiiiPlanes(green, blue, Width, Height);
    // Without blue the pixel is green unchanged, neither averaged nor shifted.
    EXPECT_EQ(oiii[3], green[3]);
    EXPECT_NEAR(sigma, 2 / std::sqrt(2.0), 0.15);
    const std::vector<float> flat(Pixels, 5);
    const auto [same, flatSigma] = DualBandExtract::CombineOiiiPlanes(flat, blue, Width, Height);
    // A green plane without noise is returned as it is with sigma 0, where Split throws for a
    // noiseless stack.
    EXPECT_EQ(same, flat);
    EXPECT_EQ(flatSigma, 0);
}

} // namespace
} // namespace halvorn
