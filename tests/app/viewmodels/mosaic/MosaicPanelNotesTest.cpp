/*
 * Checks the short texts shown beside mosaic panels: frame count and exposure, size, solve state,
 * sky noise and distance to the nearest neighbour. The helpers build panels holding just the
 * values a text is made from, and no image is read. The noise and distance functions take the
 * whole list and return one note per panel in the same order, with an empty string where there is
 * nothing to say.
 */
#include "viewmodels/mosaic/MosaicPanelNotes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using ::testing::ElementsAre;
using namespace MosaicPanelNotes;

const NumberCulture& Culture() {
    return NumberCulture::Invariant();
}

// Seconds of exposure divided by frames give the frame length that NoiseNotes compares, so 2400 s
// over 20 frames means 120 s each.
std::shared_ptr<MosaicPanel> Panel(double noise, int frames, double exposure) {
    auto panel = std::make_shared<MosaicPanel>();
    panel->Noise = noise;
    panel->FrameCount = frames;
    panel->TotalExposure = exposure;
    return panel;
}

// A solved panel at a sky position, covering the canvas rectangle given.
std::shared_ptr<MosaicPanel> Placed(double ra, double dec, int x0, int x1) {
    auto panel = std::make_shared<MosaicPanel>();
    panel->Plate = PlateSolution{.RaDeg = ra,
                                 .DecDeg = dec,
                                 .PixelScaleArcsec = 2,
                                 .SensorWidth = 100,
                                 .SensorHeight = 100,
                                 .CdXX = -2.0 / 3600,
                                 .CdYY = 2.0 / 3600};
    // The overlap check works on these canvas bounds, not on the plate, so a test can choose sky
    // distance and overlap independently.
    panel->BoundsX0 = x0;
    panel->BoundsX1 = x1;
    panel->BoundsY1 = 100;
    return panel;
}

TEST(MosaicPanelNotes, FramesTexts) {
    struct Case {
        int Frames;
        double Exposure;
        std::string Text;
    };
    // No frames gives no text even with an exposure, and no exposure leaves the time out. Short
    // totals show at least 1 minute: 20 s would round to 0. The hour form starts at 3600 s, so
    // 3599.9 s still reads 60 min, and 7500 s is 125 minutes, shown as 2h 05m.
    const std::vector<Case> cases = {
        {0, 600, ""},
        {1, 0, " · 1 frame"},
        {24, 0, " · 24 frames"},
        {24, 2400, " · 24 frames · 40 min"},
        {2, 20, " · 2 frames · 1 min"},
        {3, 150, " · 3 frames · 2 min"}, // 2.5 minutes: halves go to the even neighbour
        {3, 210, " · 3 frames · 4 min"},
        {60, 3600, " · 60 frames · 1h 00m"},
        {90, 7500, " · 90 frames · 2h 05m"},
        {90, 3599.9, " · 90 frames · 60 min"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(FramesText(test.Frames, test.Exposure, Culture()), test.Text) << test.Frames << " " << test.Exposure;
    }
    // Whole numbers must read the same under a culture with a decimal comma.
    NumberCulture comma;
    comma.DecimalSeparator = ",";
    MosaicPanel panel;
    panel.Width = 6000;
    panel.Height = 4000;
    panel.PlaneCount = 3;
    EXPECT_EQ(SizeText(panel, comma), "6000×4000 px · RGB");
    panel.PlaneCount = 1;
    panel.FrameCount = 1;
    EXPECT_EQ(SizeText(panel, comma), "6000×4000 px · Mono · 1 frame");
}

TEST(MosaicPanelNotes, SolveBadges) {
    MosaicPanel unsolved;
    unsolved.Stars.resize(412);
    EXPECT_EQ(SolveBadge(unsolved, Culture()), "412 stars");
    EXPECT_EQ(SolveBadge(*Placed(83.8221, -5.391, 0, 10), Culture()), "RA 83.82° Dec -5.39° (2.00″/px)");
    EXPECT_EQ(SolveBadge(*Placed(10.6847, 41.269, 0, 10), Culture()), "RA 10.68° Dec +41.27° (2.00″/px)");
    // The sign follows the rounded value: -0.001 rounds to zero and shows as +0.00, not -0.00.
    EXPECT_EQ(SolveBadge(*Placed(10, -0.001, 0, 10), Culture()), "RA 10.00° Dec +0.00° (2.00″/px)");
}

TEST(MosaicPanelNotes, NoiseNotesCompareEachPanelWithTheQuietest) {
    // Same frame lengths: the second is twice as noisy and would need four times its frames.
    const std::vector<std::shared_ptr<MosaicPanel>> plain = {Panel(0.8, 20, 2400), Panel(1.6, 20, 2400),
                                                             Panel(0.9, 10, 1200)};
    // The ratio 1.6 / 0.8 is 2, and noise falls with the square root of the frames, hence 20 × 4 =
    // 80. The third panel is only 1.125 times the quietest and gets no warning.
    EXPECT_THAT(
        NoiseNotes(plain, Culture()),
        ElementsAre("sky noise 0.8", "⚠ sky noise 1.6 · 2.0× panel #1 · about 80 frames to match", "sky noise 0.9"));

    // Reference 120 s a frame (the upper middle); the 30 s panel is brought to it and named a bright core.
    const std::vector<std::shared_ptr<MosaicPanel>> mixed = {Panel(1, 10, 1200), Panel(1, 10, 300), Panel(1, 10, 1200)};
    // The second panel has 300 / 10 = 30 s frames, so its noise is multiplied by 120 / 30 = 4. It
    // gets the short-frame note in place of the warning.
    EXPECT_THAT(NoiseNotes(mixed, Culture()),
                ElementsAre("sky noise 1", "sky noise 4 · short frames (30 s, scaled ×4 to match): for a bright core",
                            "sky noise 1"));

    // A noise of 0 gives an empty note and is not taken as the quietest panel.
    const std::vector<std::shared_ptr<MosaicPanel>> one = {Panel(2.345, 0, 0), Panel(0, 5, 0)};
    EXPECT_THAT(NoiseNotes(one, Culture()), ElementsAre("sky noise 2.3", ""));
}

TEST(MosaicPanelNotes, DistanceNotesNameTheNearestAndWarnWithoutOverlap) {
    const std::vector<std::shared_ptr<MosaicPanel>> panels = {Placed(10, 0, 0, 100), Placed(10.5, 0, 90, 200),
                                                              Placed(13, 0, 500, 600)};
    // The first two share canvas columns 90 to 100. The third starts at 500, beyond both, and its
    // nearest centre is 13 - 10.5 = 2.50° away.
    EXPECT_THAT(DistanceNotes(panels, Culture()),
                ElementsAre("0.50° from #2", "0.50° from #1", "⚠ No overlap · 2.50° from #2"));

    auto unsolved = std::make_shared<MosaicPanel>();
    // A distance needs two solved panels, so the solved one gets no note either.
    EXPECT_THAT(DistanceNotes(std::vector{Placed(10, 0, 0, 100), unsolved}, Culture()), ElementsAre("", ""));
    EXPECT_THAT(DistanceNotes(std::vector{Placed(10, 0, 0, 100)}, Culture()), ElementsAre(""));
    // Right ascensions 180° apart at declination 89° lie on opposite sides of the pole, 1° from it
    // each, so the way across is 2°.
    EXPECT_NEAR(AngularSeparationDeg(0, 89, 180, 89), 2, 1e-9);
    EXPECT_NEAR(AngularSeparationDeg(10, 20, 10, 20), 0, 1e-9);
}

} // namespace
} // namespace halvorn::app
