/*
 * Checks how a warped panel measures each plane's sky level and spread, and that it keeps the
 * first result.
 */
#include "mosaic/WarpedPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace halvorn;

namespace {

TEST(WarpedPanel, SkyStatsSkipLowWeightsAndEmptyPixelsAndAreMeasuredOnce) {
    WarpedPanel warped;
    warped.Width = 100;
    warped.Height = 10;
    warped.Weight.assign(1000, 1.0f);
    std::vector<float> plane(1000);
    for (int i = 0; i < 1000; ++i) {
        plane[i] = static_cast<float>(i % 100 + 1); // 1..100 ten times
    }
    // Pixels a reader must pass over: no weight, no data, zero.
    plane[0] = std::numeric_limits<float>::quiet_NaN();
    plane[1] = 0;
    warped.Weight[2] = 0.01f;
    plane[2] = -1000;
    std::vector<float> sparse(1000, std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < 15; ++i) {
        sparse[i] = 5;
    }
    warped.Planes = {plane, sparse};
    warped.EnsureSkyStats();
    ASSERT_EQ(warped.SkyLevels.size(), 2u);
    // Of the 997 usable values 197 are at most 20 and 847 at most 85, so 21 lies a fifth of the
    // way up.
    EXPECT_EQ(warped.SkyLevels[0], 21);
    EXPECT_EQ(warped.SkySpreads[0], 86 - 21);
    // Weight 2 is low here too, leaving 14 usable pixels: too few, so both stay 0.
    EXPECT_EQ(warped.SkyLevels[1], 0);
    EXPECT_EQ(warped.SkySpreads[1], 0);

    warped.Planes[0].assign(1000, 500.0f);
    warped.EnsureSkyStats();
    EXPECT_EQ(warped.SkyLevels[0], 21);
}

} // namespace
