/*
 * Checks the arithmetic behind solving from pixels: halving a picture by blocks of four samples,
 * choosing the halved sizes, mapping star positions back to full size, and turning float planes
 * into 16-bit levels. Expected values are worked by hand, so a change in rounding or in the
 * pixel-centre convention shows at once. No star database is needed.
 */
#include "workflow/PixelSolving.h"

#include "workflow/PictureLevels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

TEST(PixelSolving, BinsTwoByTwoWithRoundedMeansAndDropsAnOddEdge) {
    // Rows of a 3 x 3 picture: the top-left block holds 1, 2, 3, 4.
    const std::vector<std::uint16_t> pixels = {1, 2, 900, 3, 4, 900, 900, 900, 900};
    const PixelSolving::Pixels binned = PixelSolving::Bin2(pixels, 3, 3);
    EXPECT_EQ(binned.Width, 1);
    EXPECT_EQ(binned.Height, 1);
    EXPECT_EQ(binned.Samples, std::vector<std::uint16_t>{3}); // (10 + 2) >> 2

    // The four samples sum to 262139, which needs more than 16 bits; (262139 + 2) >> 2 is 65535,
    // so rounding does not overflow.
    const std::vector<std::uint16_t> bright = {65535, 65535, 65534, 65535};
    EXPECT_EQ(PixelSolving::Bin2(bright, 2, 2).Samples, std::vector<std::uint16_t>{65535});
}

TEST(PixelSolving, RetriesBinnedAtMostTwiceAndNotBelow400Pixels) {
    using Sizes = std::vector<std::pair<int, int>>;
    // Half of 799 is 399, one short of 400, so even the first halving is refused.
    EXPECT_EQ(PixelSolving::BinnedSizes(799, 1200), Sizes{});
    EXPECT_EQ(PixelSolving::BinnedSizes(1600, 1600), (Sizes{{800, 800}, {400, 400}}));
    EXPECT_EQ(PixelSolving::BinnedSizes(1601, 1203), (Sizes{{800, 601}}));
    // A third halving to 750 x 500 would still be large enough; the limit of two stops it.
    EXPECT_EQ(PixelSolving::BinnedSizes(6000, 4000), (Sizes{{3000, 2000}, {1500, 1000}}));
}

TEST(PixelSolving, MapsBinnedStarsBackToTheFullPicture) {
    // Pixel centres lie at whole numbers, so a position maps as (x + 0.5) * bin - 0.5: 0 becomes
    // 0.5 for bin 2 and 1.5 for bin 4.
    const std::vector<SolveStar> stars = {{.X = 0, .Y = 10, .Flux = 5}};
    EXPECT_EQ(PixelSolving::Back(stars, 2), (std::vector<SolveStar>{{.X = 0.5, .Y = 20.5, .Flux = 5}}));
    EXPECT_EQ(PixelSolving::Back(stars, 4), (std::vector<SolveStar>{{.X = 1.5, .Y = 41.5, .Flux = 5}}));
}

TEST(PictureLevels, AveragesThePlanesCountingNonFiniteValuesAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> first = {1, nan, 4};
    const std::vector<float> second = {3, 5, inf};
    // A non-finite sample still counts in the divisor: the second pixel is (0 + 5) / 2 = 2.5, not
    // 5.
    EXPECT_EQ(PictureLevels::Luminance({first, second}, 3, 1), (std::vector<float>{2, 2.5f, 2}));
    EXPECT_THROW(PictureLevels::Luminance({first}, 2, 2), std::invalid_argument);
}

TEST(PictureLevels, StretchesPercentilesToFixedLevels) {
    // A constant picture keeps scale 1 and maps every pixel to 1000.
    const std::vector<float> constant(64 * 64, 7.25f);
    const auto flat = PictureLevels::Of(constant, false);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->Scale, 1);
    EXPECT_EQ(flat->SixteenBit(constant, 64, 64), std::vector<std::uint16_t>(64 * 64, 1000));

    // A ramp: its 1st percentile lands on 1000, its 99.95th near 51000, and the ends are held to 0 ... 65535.
    std::vector<float> ramp(100000);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(i) - 2000;
    }
    // The outliers replace the values that were already smallest and largest, so the percentiles
    // stay put: 1% of 100000 is index 1000, whose value is 1000 - 2000 = -1000.
    ramp.front() = -1e9f;
    ramp.back() = 1e9f;
    const auto levels = PictureLevels::Of(ramp, false);
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->Lo, -1000);
    const std::vector<std::uint16_t> pixels = levels->SixteenBit(ramp, 1000, 100);
    EXPECT_EQ(pixels[1000], 1000);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels.back(), 65535);
    EXPECT_NEAR(pixels[99950], 51000, 1);

    // Only positive samples count when asked, and fewer than 16 of them give no levels.
    std::vector<float> dark(1000, 0.0f);
    std::fill_n(dark.begin(), 15, 100.0f);
    EXPECT_TRUE(PictureLevels::Of(dark, false));
    EXPECT_FALSE(PictureLevels::Of(dark, true));
    dark[20] = 100;
    EXPECT_TRUE(PictureLevels::Of(dark, true));
}

} // namespace
} // namespace halvorn
