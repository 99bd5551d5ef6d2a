/*
 * Checks how overlapping mosaic panels are brought to one background and one colour balance.
 * Synthetic skies with seeded noise are placed on a shared canvas, the functions change their
 * pixels in place through the shared pointers, and the tests compare means, single pixels or
 * channel differences afterwards. Positions are given as canvas columns, so a panel's own column
 * is the canvas column less its X0.
 */
#include "mosaic/OverlapEqualisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;

namespace {

// A warped panel of sky `level` with seeded noise, `channels` planes, at canvas column x0.
std::shared_ptr<WarpedPanel> Sky(int x0, int width, int height, float level, unsigned seed, int channels = 1) {
    // Panels made with different seeds have independent noise, so averaged over many pixels they
    // differ only by their levels.
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.0005f);
    auto warped = std::make_shared<WarpedPanel>();
    warped->X0 = x0;
    warped->Width = width;
    warped->Height = height;
    for (int c = 0; c < channels; ++c) {
        std::vector<float> plane(static_cast<std::size_t>(width) * height);
        for (float& value : plane) {
            value = level + noise(random);
        }
        warped->Planes.push_back(std::move(plane));
    }
    warped->Weight.assign(static_cast<std::size_t>(width) * height, 1.0f);
    return warped;
}

// Mean of the first plane over canvas columns x0 to x1, both included. Nothing clips the range, so
// it must lie inside the panel.
double MeanOver(const WarpedPanel& panel, int x0, int x1) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < panel.Height; ++y) {
        for (int x = x0; x <= x1; ++x) {
            sum += panel.Planes[0][static_cast<std::size_t>(y) * panel.Width + (x - panel.X0)];
            ++count;
        }
    }
    return sum / count;
}

// The panels share canvas columns 200 to 299. Their skies differ by 0.002, so each moves by half
// of that, one up and one down, and both meet at 0.101.
TEST(OverlapEqualisation, AConstantSkyOffsetIsSplitBetweenThePanels) {
    const std::vector<std::shared_ptr<WarpedPanel>> warped{Sky(0, 300, 200, 0.100f, 1), Sky(200, 300, 200, 0.102f, 2)};
    EqualizeOverlapBackgrounds(warped, 0, 500, 200);
    EXPECT_NEAR(MeanOver(*warped[0], 200, 299), 0.101, 0.0002);
    EXPECT_NEAR(MeanOver(*warped[1], 200, 299), 0.101, 0.0002);
}

// Only the eight columns 292 to 299 are shared. The second panel must come back exactly equal, not
// merely close.
TEST(OverlapEqualisation, ANarrowOverlapIsIgnored) {
    const std::vector<std::shared_ptr<WarpedPanel>> warped{Sky(0, 300, 200, 0.100f, 1), Sky(292, 300, 200, 0.102f, 2)};
    const std::vector<float> before = warped[1]->Planes[0];
    EqualizeOverlapBackgrounds(warped, 0, 592, 200);
    EXPECT_EQ(warped[1]->Planes[0], before);
}

TEST(OverlapEqualisation, PedestalsOfRedAndBlueMoveOntoGreen) {
    const std::vector<std::shared_ptr<WarpedPanel>> warped{Sky(0, 100, 100, 0.05f, 3, 3)};
    warped[0]->SkyLevels = {0.05f, 0.05f, 0.05f};
    std::vector<std::vector<float>> planes{std::vector<float>(10000, 0.011f), std::vector<float>(10000, 0.010f),
                                           std::vector<float>(10000, 0.012f)};
    // Red comes down by 0.011 - 0.010 = 0.001, which would turn this pixel negative, so it ends at
    // the floor.
    planes[0][0] = 0.0000005f;
    const float red = warped[0]->Planes[0][5];
    const float blue = warped[0]->Planes[2][5];
    AlignGlobalColourPedestal(warped, planes, 100, 100);
    EXPECT_NEAR(planes[0][5], 0.010, 1e-7);
    EXPECT_NEAR(planes[2][5], 0.010, 1e-7);
    EXPECT_EQ(planes[1][5], 0.010f);
    EXPECT_EQ(planes[0][0], 1e-6f); // never below the floor
    // The shift found on the composed planes is taken off the panels and their SkyLevels too: blue
    // falls by 0.012 - 0.010 = 0.002, so its level goes from 0.05 to 0.048.
    EXPECT_NEAR(warped[0]->Planes[0][5], red - 0.001, 1e-7);
    EXPECT_NEAR(warped[0]->Planes[2][5], blue - 0.002, 1e-7);
    EXPECT_NEAR(warped[0]->SkyLevels[2], 0.048, 1e-7);
}

TEST(OverlapEqualisation, ChromaSpreadsAreMatchedAcrossAnOverlap) {
    // The same coloured pattern, twice as saturated in the second panel.
    std::vector<std::shared_ptr<WarpedPanel>> warped{Sky(0, 200, 200, 0.1f, 4, 3), Sky(100, 200, 200, 0.1f, 5, 3)};
    for (int k = 0; k < 2; ++k) {
        WarpedPanel& panel = *warped[k];
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 200 + x;
                // The pattern follows the canvas column X0 + x, so both panels show it at the same
                // place: steps 0 to 4 give tints up to 0.04 in the first and 0.08 in the second.
                const float tint = 0.01f * (k + 1) * static_cast<float>(((panel.X0 + x) / 7 + y / 5) % 5);
                panel.Planes[0][i] += 0.05f + tint;
                panel.Planes[1][i] += 0.05f;
                panel.Planes[2][i] += 0.05f - tint / 2;
            }
        }
    }
    // Sums the gap between red and blue over the shared columns 100 to 199. The added gap is 1.5 x
    // tint, so the ratio between the panels starts near 2.
    const auto spread = [](const WarpedPanel& panel) {
        double sum = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 100; x < 200; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 200 + (x - panel.X0);
                sum += std::abs(panel.Planes[0][i] - panel.Planes[2][i]);
            }
        }
        return sum;
    };
    const double before = spread(*warped[1]) / spread(*warped[0]);
    EqualizeOverlapChromaAndSaturation(warped);
    const double after = spread(*warped[1]) / spread(*warped[0]);
    EXPECT_GT(before, 1.8);
    EXPECT_LT(after, before * 0.9);
}

} // namespace
