/*
 * Checks StarSnrOfPlanes::Measure on rendered star fields whose read noise is chosen by the test.
 * The helper builds one plane and writes its star list straight from the generated stars, so no
 * detection step affects the outcome. One test measures two planes under a single star list, the
 * other moves the number of usable stars across the limit.
 */
#include "display/StarSnrOfPlanes.h"

#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace halvorn {
namespace {

// One plane of a star field at the given read noise, and the stars as detection would report them.
struct Field {
    std::vector<float> Plane;
    std::vector<Star> Stars;
};

constexpr int Width = 600;
constexpr int Height = 400;

Field MakeField(int starCount, double readNoise, std::uint64_t seed) {
    // The star seed stays at 9 whatever seed the frame gets, so two fields of equal count share
    // their star positions and the list of one also fits the plane of the other.
    const auto stars = testing::RandomStarField({.Count = starCount,
                                                 .Width = Width,
                                                 .Height = Height,
                                                 .Margin = 30,
                                                 .MinSeparation = 30,
                                                 .MinFlux = 20000,
                                                 .MaxFlux = 100000,
                                                 .Seed = 9});
    testing::SyntheticFrameSettings settings{
        .Width = Width, .Height = Height, .Seed = seed, .SkyLevel = 500, .ReadNoise = readNoise, .Stars = stars};
    const auto frame = testing::MakeSyntheticFrame(settings);
    Field field{.Plane = {frame.Image.Data.begin(), frame.Image.Data.end()}, .Stars = {}};
    for (const auto& star : stars) {
        field.Stars.push_back(Star{.X = star.X, .Y = star.Y, .Flux = star.Flux, .Fwhm = 3});
    }
    return field;
}

TEST(StarSnrOfPlanes, NoisierPlanesGiveLowerRatios) {
    const Field quiet = MakeField(40, 5, 1);
    const Field noisy = MakeField(40, 10, 2);
    const std::array<std::span<const float>, 2> planes{quiet.Plane, noisy.Plane};
    const auto snr = StarSnrOfPlanes::Measure(planes, Width, Height, quiet.Stars);
    ASSERT_EQ(snr.size(), 2u);
    EXPECT_GT(snr[0], 20);
    EXPECT_NEAR(snr[1] / snr[0], 0.5, 0.05);
}

TEST(StarSnrOfPlanes, TooFewUsableStarsGiveZero) {
    Field field = MakeField(13, 5, 3);
    // A saturated star and one without a width do not count: 13 - 2 = 11 usable stars give 0, and
    // restoring one width makes 12, which is enough.
    field.Stars[0].Saturated = true;
    field.Stars[1].Fwhm = 0;
    const std::array<std::span<const float>, 1> planes{field.Plane};
    EXPECT_EQ(StarSnrOfPlanes::Measure(planes, Width, Height, field.Stars), (std::vector<double>{0}));
    field.Stars[1].Fwhm = 3;
    EXPECT_GT(StarSnrOfPlanes::Measure(planes, Width, Height, field.Stars)[0], 0);
}

} // namespace
} // namespace halvorn
