/*
 * Checks the steps that turn warped panels into one picture: scaling them to a common exposure,
 * composing a channel by feathered or multi-band weights, and estimating a sky envelope without
 * stars. Most tests use panels of constant level, so that an expected pixel is a small weighted
 * mean that can be worked out by hand. Canvas pixels are indexed by row x canvas width + column.
 */
#include "mosaic/PanelBlend.h"

#include "common/OperationErrors.h"

#include "mosaic/MosaicPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;

namespace {

// Builds a panel with one constant plane per entry of `levels` and weight 1 everywhere. With the
// default exposure and frame count of 0 it stands for a panel whose exposure is unknown.
std::shared_ptr<WarpedPanel> Flat(int x0, int width, int height, std::vector<float> levels, double exposure = 0,
                                  int frames = 0) {
    auto warped = std::make_shared<WarpedPanel>();
    warped->Panel = std::make_shared<MosaicPanel>();
    warped->Panel->TotalExposure = exposure;
    warped->Panel->FrameCount = frames;
    warped->X0 = x0;
    warped->Width = width;
    warped->Height = height;
    for (const float level : levels) {
        warped->Planes.emplace_back(static_cast<std::size_t>(width) * height, level);
    }
    warped->Weight.assign(static_cast<std::size_t>(width) * height, 1.0f);
    return warped;
}

struct ExposureCase {
    std::string Name;
    std::vector<double> SecondsPerFrame;
    std::vector<double> Scales;
};

class PanelExposure : public testing::TestWithParam<ExposureCase> {};

TEST_P(PanelExposure, BringsPanelsToTheUpperMedianFrame) {
    std::vector<std::shared_ptr<WarpedPanel>> warped;
    for (const double seconds : GetParam().SecondsPerFrame) {
        // Ten frames with ten times the seconds in total give back `seconds` per frame, the figure
        // the scaling compares.
        warped.push_back(Flat(0, 4, 4, {1.0f}, seconds * 10, 10));
    }
    // This panel must not count in the median either: taken as 0 s, it would make 60 s the middle
    // of the TwoPanels case instead of 300 s.
    warped.push_back(Flat(0, 4, 4, {1.0f})); // no exposure known: left alone
    warped.back()->Planes[0][0] = 0;         // no data stays no data
    std::vector<std::string> reports;
    NormalizeExposure(warped, [&](std::string_view text) { reports.emplace_back(text); });
    for (std::size_t i = 0; i < GetParam().Scales.size(); ++i) {
        EXPECT_NEAR(warped[i]->Planes[0][5], GetParam().Scales[i], 1e-6) << "panel " << i;
    }
    EXPECT_EQ(warped.back()->Planes[0][5], 1);
    EXPECT_EQ(warped.back()->Planes[0][0], 0);
    // One report covers the whole set, and none is made when no panel is scaled.
    EXPECT_EQ(reports.size(), GetParam().Scales[0] == 1 && GetParam().Scales[1] == 1 ? 0u : 1u);
}

// Each scale is the upper median of the frame times divided by the panel's own. For 60, 300 and
// 120 s the median is 120 s, giving 2, 0.4 and 1; for two panels the longer one is the target, so
// 60 s is scaled by 5. Frames of 60 and 62 s are close enough to stay as they are, although 62 /
// 60 is about 1.03.
INSTANTIATE_TEST_SUITE_P(Cases, PanelExposure,
                         testing::Values(ExposureCase{"TwoPanels", {60, 300}, {5, 1}},
                                         ExposureCase{"ThreePanels", {60, 300, 120}, {2, 0.4, 1}},
                                         ExposureCase{"CloseExposures", {60, 62}, {1, 1}}),
                         [](const testing::TestParamInfo<ExposureCase>& info) { return info.param.Name; });

// The text gives the shortest and longest frame (600 / 10 and 3000 / 10 s), then the target they
// are brought to.
TEST(PanelBlend, ExposureReportNamesTheRange) {
    std::vector<std::shared_ptr<WarpedPanel>> warped{Flat(0, 2, 2, {1.0f}, 600, 10), Flat(0, 2, 2, {1.0f}, 3000, 10)};
    std::string report;
    NormalizeExposure(warped, [&](std::string_view text) { report = text; });
    EXPECT_EQ(report, "Bringing the panels to one exposure scale (frames of 60 to 300 s, to 300 s)…");
}

TEST(PanelBlend, FeatherBlendCoversOnlyThePanelsAndMonoServesEveryChannel) {
    // The panels cover columns 0 to 5 and 4 to 9 of a 12 column canvas. The second has a single
    // plane, which has to serve channel 2 as well as channel 0.
    std::vector<std::shared_ptr<WarpedPanel>> warped{Flat(0, 6, 4, {0.2f, 0.3f, 0.4f}), Flat(4, 6, 4, {0.5f})};
    warped[0]->Weight.assign(24, 0.5f);
    for (const int channel : {0, 2}) {
        const std::vector<float> plane = ComposeChannel(warped, channel, 12, 4, false, {});
        EXPECT_FLOAT_EQ(plane[1], channel == 0 ? 0.2f : 0.4f);
        EXPECT_FLOAT_EQ(plane[8], 0.5f);
        EXPECT_EQ(plane[11], 0); // no panel covers column 10 or 11
        // Weights 0.5 and 1 squared: 0.25 and 1.
        const float left = channel == 0 ? 0.2f : 0.4f;
        // For channel 0 this is (0.2 x 0.25 + 0.5) / 1.25 = 0.44, for channel 2 it is 0.48.
        EXPECT_NEAR(plane[5], (left * 0.25 + 0.5) / 1.25, 1e-6);
    }
}

TEST(PanelBlend, MultiBandTakesTheSkyFromWideWeights) {
    // Two flat skies overlapping: the sharp blend leans to the heavier panel, the wide band pulls the sky towards
    // an even share.
    std::vector<std::shared_ptr<WarpedPanel>> warped{Flat(0, 96, 96, {1.0f}), Flat(48, 96, 96, {2.0f})};
    warped[1]->Weight.assign(warped[1]->Weight.size(), 0.25f);
    const std::vector<float> sharp = ComposeChannel(warped, 0, 144, 96, false, {});
    const std::vector<float> bands = ComposeChannel(warped, 0, 144, 96, true, {});
    // Row 48, column 70, inside the shared columns 48 to 95.
    const std::size_t overlap = 48 * 144 + 70;
    // Squaring the weight 0.25 leaves the second panel a share of 0.0625, so the sharp blend gives
    // about 1.059. In the bands its share is 0.5, the square root of 0.25, and the sky rises to
    // about 1.333.
    EXPECT_NEAR(sharp[overlap], (1 + 2 * 0.0625) / 1.0625, 1e-5);
    EXPECT_NEAR(bands[overlap], (1 + 2 * 0.5) / 1.5, 1e-4);
    // Column 10 is covered by the first panel alone, so the wide band must not carry the second
    // sky that far.
    EXPECT_NEAR(bands[48 * 144 + 10], 1, 1e-5);
}

TEST(PanelBlend, EnvelopeOfAFlatSkyWithStarsIsTheSky) {
    const int w = 100;
    const int h = 100;
    std::vector<float> plane(w * h, 0.5f);
    std::vector<float> weight(w * h, 1.0f);
    // Fifteen single-pixel stars, one on every seventh row, 80 times as bright as the sky.
    for (int k = 0; k < 100; k += 7) {
        plane[static_cast<std::size_t>(k) * w + (k * 3) % w] = 40;
    }
    // A pixel of weight 0 has no data, so its envelope is 0 even though a star was put there.
    weight[0] = 0;
    const std::vector<float> envelope = StarFreeBackgroundEnvelope(plane, weight, w, h);
    EXPECT_EQ(envelope[0], 0);
    EXPECT_NEAR(envelope[50 * w + 50], 0.5, 1e-6);
    EXPECT_NEAR(envelope[99 * w + 1], 0.5, 1e-6);
}

TEST(PanelBlend, AStopEndsTheComposition) {
    std::vector<std::shared_ptr<WarpedPanel>> warped{Flat(0, 6, 4, {0.2f})};
    // The stop is requested before the call, so the composition has to notice it by itself and
    // throw rather than return a partial plane.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(ComposeChannel(warped, 0, 6, 4, false, stop.get_token()), Cancelled);
}

} // namespace
