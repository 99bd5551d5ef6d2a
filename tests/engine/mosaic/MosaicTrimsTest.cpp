/*
 * Checks that per-panel trims, mosaic recomposition and the binned preview agree with formulas
 * written out in the tests. Small synthetic panels come from Panel or TiltedPanels, a trim is set
 * on the shared MosaicPanel behind a warped panel, and the output is compared with the untrimmed
 * pixels. Warped pixels are treated as fixed input: trims are read from the MosaicPanel when an
 * output is made, so a test can change a trim and compose again from the same data. Most
 * comparisons are made on deviations from the sky level, because that is what the trims scale or
 * shift.
 */
#include "mosaic/MosaicTrims.h"

#include "common/NumberCulture.h"
#include "mosaic/MosaicPanel.h"
#include "mosaic/PanelBlend.h"
#include "process/GradientAssessment.h"
#include "process/GradientFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;

namespace {

// W and H are also used as array strides, so pixel i lies in column i % W and row i / W.
constexpr int W = 40;
constexpr int H = 30;

// A warped panel whose channels hold sky + a ramp of deviations, with fixed sky statistics.
std::shared_ptr<WarpedPanel> Panel(int channels) {
    auto warped = std::make_shared<WarpedPanel>();
    warped->Panel = std::make_shared<MosaicPanel>();
    warped->Width = W;
    warped->Height = H;
    for (int c = 0; c < channels; ++c) {
        std::vector<float> plane(W * H);
        for (int i = 0; i < W * H; ++i) {
            // The ramp repeats every 97 pixels, which is not a multiple of the 40-pixel width, so
            // rows differ from one another. Deviations run from 0 to 0.0096, and pixel 250 has 250
            // % 97 = 56, a deviation of 0.0056 in each channel.
            plane[i] = 0.1f + 0.01f * c + 0.0001f * static_cast<float>(i % 97);
        }
        warped->Planes.push_back(plane);
        warped->SkyLevels.push_back(0.1f + 0.01f * c);
        warped->SkySpreads.push_back(0.002f);
    }
    // Full weight everywhere means that a lone panel composes to its own pixel values, with no
    // feathering to allow for.
    warped->Weight.assign(W * H, 1.0f);
    return warped;
}

// Subtracts the stored sky level, not a measured one, so the result is exact up to float rounding.
double Deviation(const WarpedPanel& panel, int channel, int i) {
    return panel.Planes[channel][i] - panel.SkyLevels[channel];
}

// Expected is a plain function pointer, so the lambdas in the case table must capture nothing.
struct TrimCase {
    std::string Name;
    int Channels;
    MosaicPanelTrim Trim;
    // Expected output deviation of channel c at pixel i from the untrimmed deviation d (and the pixel's column).
    double (*Expected)(int channel, double d, int column);
};

class PanelTrimFormulas : public testing::TestWithParam<TrimCase> {};

TEST_P(PanelTrimFormulas, ChangeThePanelsPixelsAsTheTrimSays) {
    const std::shared_ptr<WarpedPanel> warped = Panel(GetParam().Channels);
    warped->Panel->ApplyPanelTrim(GetParam().Trim);
    // The trim is set on the shared MosaicPanel, and a separate warped panel comes back. The
    // untrimmed one therefore still serves as the reference below, which the pointer comparison
    // makes sure of.
    const std::shared_ptr<WarpedPanel> trimmed = ApplyPanelTrimIfNeeded(warped);
    ASSERT_NE(trimmed, warped);
    // These pixels lie in columns 5, 10, 17 and 39, so a tilt is sampled on both sides of the
    // centre and at the right edge, with untrimmed deviations of 0.0005, 0.0056, 0.0001 and
    // 0.0035.
    for (const int i : {5, 250, 777, W * H - 1}) {
        for (int c = 0; c < GetParam().Channels; ++c) {
            EXPECT_NEAR(Deviation(*trimmed, c, i), GetParam().Expected(c, Deviation(*warped, c, i), i % W), 2e-6)
                << "channel " << c << " pixel " << i;
        }
    }
}

// Weighted sum of the three channel deviations. It needs a panel with at least three planes.
double Luma3(const WarpedPanel& panel, int i) {
    return 0.2126 * Deviation(panel, 0, i) + 0.7152 * Deviation(panel, 1, i) + 0.0722 * Deviation(panel, 2, i);
}

// Brightness 0.5 gives a gain of 2, or two stops per unit, yet Brightness 2 stops at 2.5 stops
// instead of reaching 4. Background 1 lifts the sky by 1.6 spreads, 0.0032 here. TiltX 1 spans the
// same amount from edge to edge, from -0.0016 in column 0 to +0.0016 in column 39.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelTrimFormulas,
    testing::Values(
        TrimCase{"HalfBrightnessDoublesDeviations", 1, {.Brightness = 0.5}, [](int, double d, int) { return 2 * d; }},
        TrimCase{"BrightnessIsLimited", 1, {.Brightness = 2}, [](int, double d, int) { return std::exp2(2.5) * d; }},
        // Equal colour deviations: saturation and luminance leave each channel's gain alone.
        TrimCase{"BackgroundAddsSpreads", 1, {.Background = 1}, [](int, double d, int) { return d + 1.6 * 0.002; }},
        TrimCase{"TiltXRunsAcrossThePanel",
                 1,
                 {.TiltX = 1},
                 [](int, double d, int x) { return d + 1.6 * 0.002 * (x / double(W - 1) - 0.5); }}),
    [](const testing::TestParamInfo<TrimCase>& info) { return info.param.Name; });

TEST(MosaicTrims, NeutralPanelsPassThroughAsTheSameObject) {
    const std::shared_ptr<WarpedPanel> warped = Panel(3);
    // A saturation this close to 1 counts as neutral, so the call returns the very same pointer
    // and no planes are copied.
    warped->Panel->Saturation = 1.00005;
    EXPECT_EQ(ApplyPanelTrimIfNeeded(warped), warped);
}

TEST(MosaicTrims, ColourShiftsAndSaturation) {
    const std::shared_ptr<WarpedPanel> warped = Panel(3);
    warped->Panel->RedCyan = 0.9; // acts as 0.8
    warped->Panel->Saturation = 0;
    const std::shared_ptr<WarpedPanel> grey = ApplyPanelTrimIfNeeded(warped);
    const int i = 250;
    // The colour shift comes before the luminance is taken: red gains e^0.8, green loses e^-0.4
    // and blue stays. At pixel 250 each deviation is 0.0056, so the grey value is about 0.0056 *
    // 1.025 = 0.00574. Taking the luminance first would give 0.0056.
    const double luma = 0.2126 * std::exp(0.8) * Deviation(*warped, 0, i) +
                        0.7152 * std::exp(-0.4) * Deviation(*warped, 1, i) + 0.0722 * Deviation(*warped, 2, i);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(Deviation(*grey, c, i), luma, 2e-6);
    }
    // With saturation back at 1 the channels keep their separate gains. The luminance must match
    // the grey result, which shows that desaturating preserved it.
    warped->Panel->Saturation = 1;
    const std::shared_ptr<WarpedPanel> shifted = ApplyPanelTrimIfNeeded(warped);
    EXPECT_NEAR(Deviation(*shifted, 0, i), std::exp(0.8) * Deviation(*warped, 0, i), 2e-6);
    EXPECT_NEAR(Deviation(*shifted, 1, i), std::exp(-0.4) * Deviation(*warped, 1, i), 2e-6);
    EXPECT_NEAR(Luma3(*shifted, i), luma, 2e-6);
}

TEST(MosaicTrims, RecomposingLeavesTheWarpedPanelsAndBrightensOnlyTheTrimmedOne) {
    std::vector<std::shared_ptr<WarpedPanel>> warped{Panel(1), Panel(1)};
    // The panels now cover columns 0 to 39 and 60 to 99 of a 100-column canvas, leaving a gap from
    // 40 to 59.
    warped[1]->X0 = 60;
    const std::vector<float> before = warped[1]->Planes[0];
    const std::vector<std::vector<float>> neutral = RecomposeFromWarped(warped, 100, H, false, false, {});
    warped[1]->Panel->Brightness = 0.5;
    const std::vector<std::vector<float>> brighter = RecomposeFromWarped(warped, 100, H, false, false, {});
    EXPECT_EQ(warped[1]->Planes[0], before);
    // Row 10, canvas column 65 is column 5 of the second panel, its pixel 405. The deviation there
    // is 0.0017, so the value goes from 0.1017 to 0.1034.
    const int inside = 10 * 100 + 65;
    EXPECT_NEAR(brighter[0][inside] - 0.1, 2 * (neutral[0][inside] - 0.1), 1e-6);
    // Exact equality: a trim on one panel must not touch a pixel that only the other panel covers.
    EXPECT_EQ(brighter[0][10 * 100 + 5], neutral[0][10 * 100 + 5]);
    EXPECT_EQ(brighter[0][10 * 100 + 50], 0); // between the panels
}

// Two overlapping panels of a sky with a tilt across the whole canvas, noise and a few stars.
std::vector<std::shared_ptr<WarpedPanel>> TiltedPanels(int channels, int canvasWidth, int height) {
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0, 0.0005f);
    std::vector<std::shared_ptr<WarpedPanel>> warped;
    // For a 320-column canvas each panel is 192 wide and the second starts at column 128, so they
    // overlap in columns 128 to 191.
    const int width = canvasWidth * 3 / 5;
    for (int p = 0; p < 2; ++p) {
        auto panel = std::make_shared<WarpedPanel>();
        panel->Panel = std::make_shared<MosaicPanel>();
        panel->X0 = p * (canvasWidth - width);
        panel->Width = width;
        panel->Height = height;
        for (int c = 0; c < channels; ++c) {
            std::vector<float> plane(static_cast<std::size_t>(width) * height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Tilt and stars are computed from the canvas column, so both panels show the
                    // same sky in the overlap and differ there only by noise, which is drawn
                    // separately for each.
                    const int column = panel->X0 + x;
                    const bool star = (column * 7 + y * 13) % 401 == 0;
                    plane[static_cast<std::size_t>(y) * width + x] = 0.1f + 0.01f * c + 0.03f * column / canvasWidth +
                                                                     0.01f * y / height + noise(random) +
                                                                     (star ? 0.5f : 0.0f);
                }
            }
            panel->Planes.push_back(std::move(plane));
        }
        panel->Weight.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Feathers the weight by distance to the nearest edge: 0.05 on the border, rising
                // to 1 from the twentieth pixel inwards. It never reaches zero, so border pixels
                // still contribute.
                const int edge = std::min({x, width - 1 - x, y, height - 1 - y});
                panel->Weight[static_cast<std::size_t>(y) * width + x] = std::min(1.0f, (edge + 1) / 20.0f);
            }
        }
        warped.push_back(panel);
    }
    return warped;
}

class FlattenedMosaic : public testing::TestWithParam<int> {};

// The mosaic's final plane removal written out plainly: every channel composed, the whole removal run, its planes
// copied out. Recomposing must give these planes bit for bit.
TEST_P(FlattenedMosaic, IsTheComposedMosaicWithTheWholeRemovalsPlanesBitForBit) {
    constexpr int Width = 320;
    constexpr int Height = 120;
    const std::vector<std::shared_ptr<WarpedPanel>> warped = TiltedPanels(GetParam(), Width, Height);
    std::vector<std::vector<float>> composed;
    for (int c = 0; c < GetParam(); ++c) {
        composed.push_back(ComposeChannel(warped, c, Width, Height, true, {}));
    }
    // The spans only view the composed planes, so composed must stay alive and unresized until the
    // removal has run.
    const std::vector<std::span<const float>> spans(composed.begin(), composed.end());
    // Guards the premise: the sky tilt has to be strong enough for the assessment to call for a
    // removal.
    ASSERT_FALSE(GradientFit::Assess(spans, Width, Height, {}, NumberCulture::Invariant()).ShouldSkip);
    const GradientResult removed =
        GradientFit::RemoveWithLevels(spans, Width, Height, 1, false, false, {}, true).Result;

    const std::vector<std::vector<float>> planes = RecomposeFromWarped(warped, Width, Height, true, true, {});
    ASSERT_EQ(planes.size(), removed.Planes.size());
    for (std::size_t c = 0; c < planes.size(); ++c) {
        EXPECT_EQ(planes[c], *removed.Planes[c]) << c;
        // Guards against a match that holds only because neither path changed anything.
        EXPECT_NE(planes[c], composed[c]) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, FlattenedMosaic, testing::Values(1, 3), [](const testing::TestParamInfo<int>& info) {
    return info.param == 1 ? std::string("Mono") : std::string("Colour");
});

struct BinCase {
    std::string Name;
    int Width;
    int Height;
    int Bin;
    int BinnedWidth;
    int BinnedHeight;
};

class PreviewBin : public testing::TestWithParam<BinCase> {};

TEST_P(PreviewBin, BinsToTheLargestPreviewWidth) {
    // No panels are passed, so the bin and the binned size follow from the canvas size and the
    // width limit alone.
    const BinnedMosaicPreviewCache cache = BuildBinnedPreviewCache({}, GetParam().Width, GetParam().Height, {}, 1800);
    EXPECT_EQ(cache.Bin, GetParam().Bin);
    EXPECT_EQ(cache.BinnedWidth, GetParam().BinnedWidth);
    EXPECT_EQ(cache.BinnedHeight, GetParam().BinnedHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewBin,
                         testing::Values(BinCase{"Wide", 20000, 9000, 12, 1666, 750},
                                         BinCase{"Medium", 5000, 3000, 3, 1666, 1000},
                                         BinCase{"Small", 1000, 800, 1, 1000, 800}),
                         [](const testing::TestParamInfo<BinCase>& info) { return info.param.Name; });

TEST(MosaicTrims, BinnedPreviewSamplesBinCentresAndFollowsTrims) {
    std::vector<std::shared_ptr<WarpedPanel>> warped{Panel(1)};
    const BinnedMosaicPreviewCache cache = BuildBinnedPreviewCache(warped, W, H, {}, 20);
    ASSERT_EQ(cache.Bin, 2);
    EXPECT_EQ(cache.Channels, 1);
    // No composed planes were handed over, so there is nothing to fit a stretch to.
    EXPECT_FALSE(cache.Fit);
    ASSERT_EQ(cache.Panels.size(), 1u);
    // With bin 2 the first binned pixel takes source pixel (1, 1), half a bin in from the corner.
    // It is one sample, not an average, hence the exact comparison.
    EXPECT_EQ(cache.Panels[0]->Planes[0][0], warped[0]->Planes[0][1 * W + 1]);
    const std::vector<std::vector<float>> plain = ComposeBinnedPreviewPlanes(cache, false);
    warped[0]->Panel->Brightness = 0.5;
    const std::vector<std::vector<float>> trimmed = ComposeBinnedPreviewPlanes(cache, false);
    // Binned pixel 33 is column 13, row 1 of a 20-column preview, so it samples source column 27,
    // row 3. Its deviation of 0.005 doubles, although the cache was built before the trim was set.
    EXPECT_NEAR(trimmed[0][33] - 0.1, 2 * (plain[0][33] - 0.1), 1e-6);
    // The cached samples stay untrimmed. Trims are applied during composing, so repeated edits do
    // not pile up.
    EXPECT_EQ(cache.Panels[0]->Planes[0][33], plain[0][33]);
}

TEST(MosaicTrims, ThePreviewStretchIsFittedOnceToTheWholeMosaic) {
    std::vector<std::shared_ptr<WarpedPanel>> warped{Panel(1)};
    const std::vector<std::vector<float>> planes = RecomposeFromWarped(warped, W, H, false, false, {});
    const BinnedMosaicPreviewCache cache = BuildBinnedPreviewCache(warped, W, H, planes, 20);
    ASSERT_TRUE(cache.Fit);
    EXPECT_EQ(cache.Channels, 1);
    // A brighter mosaic has a fit of its own; trims made later do not move the one the cache keeps.
    std::vector<std::vector<float>> brighter = planes;
    for (float& value : brighter[0]) {
        // Scales finite values only and leaves any others as they were.
        value = std::isfinite(value) ? value * 4 : value;
    }
    const BinnedMosaicPreviewCache other = BuildBinnedPreviewCache(warped, W, H, brighter, 20);
    ASSERT_TRUE(other.Fit);
    EXPECT_NE(*other.Fit, *cache.Fit);
    // A copy, so that a change to the cache's own fit during the next compose would show.
    const Stretch::Curve kept = *cache.Fit;
    warped[0]->Panel->Brightness = 0.5;
    ComposeBinnedPreviewPlanes(cache, false);
    EXPECT_EQ(*cache.Fit, kept);
}

} // namespace
