/*
 * The ratio maps that brighten, darken or shrink parts of a layer are computed directly and
 * compared with their limits, with each other and with a plain reference calculation. A test sets
 * a look, takes a view of the pixels and a plan of the look, and passes both to the map functions.
 * The plan is a snapshot, so it has to be taken after the look is set, and taken again when the
 * look changes. Views run from the top row down, while layers are stored from the bottom row up.
 */
#include "edit/EditPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace halvorn {
namespace {

using PlaneList = EditLayer::PlaneList;

// At the default bin of 2 the preview is 120 x 80, so the full-size and preview paths see clearly
// different sizes.
constexpr int Width = 240;
constexpr int Height = 160;

// A noisy sky with faint nebulosity and stars; a quarter of the rows (stored 0..39) hold no data.
PlaneList Picture(int planeCount) {
    std::mt19937 random(21);
    std::normal_distribution<float> noise(0, 0.002f);
    PlaneList planes(planeCount, std::vector<float>(Width * Height));
    // The rows below 40 keep the zeros the planes were created with. An exact 0 stands for a pixel
    // without data, which the maps must not touch.
    for (int row = 40; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            const double glow = 0.03 * std::exp(-(std::pow(x - 120.0, 2) + std::pow(row - 100.0, 2)) / 900.0);
            const double star = 0.7 * std::exp(-(std::pow(x % 30 - 15, 2) + std::pow(row % 30 - 15, 2)) / 3.0);
            for (auto& plane : planes) {
                // Glow and star are shared by the planes, but the noise is drawn anew for each of
                // them, so the channels differ slightly even in the plain sky.
                plane[row * Width + x] = 0.05f + noise(random) + static_cast<float>(glow + star);
            }
        }
    }
    return planes;
}

// Stars on an empty background, red-tinted when in colour->
PlaneList Stars(int planeCount) {
    PlaneList planes(planeCount, std::vector<float>(Width * Height));
    for (int row = 0; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            const double star = 0.8 * std::exp(-(std::pow(x % 24 - 12, 2) + std::pow(row % 24 - 12, 2)) / 4.0);
            for (int p = 0; p < planeCount; ++p) {
                // Values end about six pixels from a centre, half the distance between centres
                // along a row, so true zeros remain between stars. The first plane peaks at 0.8
                // and the others at 0.56; a mono layer has the first plane alone.
                planes[p][row * Width + x] = star > 1e-4 ? static_cast<float>(star * (p == 0 ? 1.0 : 0.7)) : 0.0f;
            }
        }
    }
    return planes;
}

// The bin is turned into a preview width: 240 / 2 = 120, or 240 / 4 = 60. Picture and stars get
// the same width, so their previews lie on one grid.
std::unique_ptr<EditPipeline> Pipeline(int pictureBin = 2, int starPlanes = 3) {
    auto pipeline = std::make_unique<EditPipeline>(
        std::make_shared<EditLayer>(Picture(3), Width, Height, Width / pictureBin, false));
    pipeline->SetStars(std::make_shared<EditLayer>(Stars(starPlanes), Width, Height, Width / pictureBin, true));
    return pipeline;
}

TEST(EditPipelineMaps, ALookWithoutLocalStepsHasNoPictureRatio) {
    const auto pipeline = Pipeline();
    LayerLook look = pipeline->Look();
    // Highlight compression has to be switched off by hand to get a look without local steps. The
    // result is then an empty optional and not a map of ones, so callers must check it before use.
    look.HighlightCompress = 0;
    pipeline->SetLook(look);
    const EditPipeline::View view = pipeline->SkyView(true);
    const EditPipeline::Plan plan = pipeline->PlanOf(LayerKind::Sky);
    EXPECT_FALSE(EditPipeline::SkyRatio(view, plan, 0, 0, view.Width, view.Height, 1));
}

TEST(EditPipelineMaps, RatiosStayInTheirRangesAndLeaveEmptyPixelsAlone) {
    const auto pipeline = Pipeline();
    LayerLook look = pipeline->Look();
    // The strengths are set to extremes so that the maps press against their limits: 0.3 to 6 for
    // tone and 0.45 to 3 for multiscale.
    look.Shadows = 1;
    look.Highlights = -1;
    look.FineDetail = 1;
    look.DarkStructures = 1;
    look.HighlightCompress = 1;
    pipeline->SetLook(look);
    const EditPipeline::View view = pipeline->SkyView(false);
    const EditPipeline::Plan plan = pipeline->PlanOf(LayerKind::Sky);
    ASSERT_TRUE(plan.ToneMask);
    // The last argument is the bin of the pixels passed in relative to the preview: 2 for this
    // full-size view, 1 where a preview view is used.
    const auto tone = EditPipeline::ComputeToneRatio(view, plan, 0, 0, Width, Height, 2);
    const auto multiscale = EditPipeline::ComputeMultiscaleRatio(view, plan, 0, 0, Width, Height, 2);
    ASSERT_TRUE(tone && multiscale);
    EXPECT_GE(*std::min_element(tone->begin(), tone->end()), 0.3f);
    EXPECT_LE(*std::max_element(tone->begin(), tone->end()), 6.0f);
    EXPECT_GE(*std::min_element(multiscale->begin(), multiscale->end()), 0.45f);
    EXPECT_LE(*std::max_element(multiscale->begin(), multiscale->end()), 3.0f);
    // Rows from the top 120..159 are the stored rows 0..39 without data.
    for (int x = 0; x < Width; x += 7) {
        // Row 150 from the top is stored row 159 - 150 = 9, inside the empty band. A ratio of
        // exactly 1 leaves such a pixel unchanged.
        EXPECT_EQ((*tone)[150 * Width + x], 1.0f);
        EXPECT_EQ((*multiscale)[150 * Width + x], 1.0f);
    }
    // A map made of nothing but ones would pass the range checks above, so at least one pixel has
    // to differ.
    EXPECT_NE(std::count(tone->begin(), tone->end(), 1.0f), static_cast<long>(tone->size()));
}

// The picture's ratio makes both maps from one luminance and one set of smoothings, in place: it must equal the
// product of the two maps made apart.
TEST(EditPipelineMaps, PictureRatioIsTheProductOfToneAndMultiscale) {
    const auto pipeline = Pipeline();
    LayerLook look = pipeline->Look();
    look.Shadows = 0.7;
    look.FineDetail = 0.5;
    look.HighlightCompress = 1;
    pipeline->SetLook(look);
    const EditPipeline::View view = pipeline->SkyView(false);
    const EditPipeline::Plan plan = pipeline->PlanOf(LayerKind::Sky);
    const auto tone = EditPipeline::ComputeToneRatio(view, plan, 0, 0, Width, Height, 2);
    const auto multiscale = EditPipeline::ComputeMultiscaleRatio(view, plan, 0, 0, Width, Height, 2);
    const auto both = EditPipeline::SkyRatio(view, plan, 0, 0, Width, Height, 2);
    ASSERT_TRUE(tone && multiscale && both);
    ASSERT_EQ(both->size(), tone->size());
    for (std::size_t i = 0; i < both->size(); ++i) {
        // The product is held to the tone map's range: a tone of 6 times a multiscale of 3 gives
        // 18 and ends at 6. The comparison is exact, so the joint calculation has to use the same
        // float operations as the separate ones.
        ASSERT_EQ((*both)[i], std::clamp((*tone)[i] * (*multiscale)[i], 0.3f, 6.0f)) << i;
    }
}

TEST(EditPipelineMaps, FullStarReductionTakesTheErodedLevelAndHaloModeSparesCores) {
    const auto pipeline = Pipeline();
    LayerLook look = pipeline->StarsLook();
    look.StarReduce = 1;
    look.StarReduceMode = StarReduceMethod::Star;
    // This takes core softening out of the look, so the expected values come from erosion alone.
    look.CoreSoftness = 0;
    pipeline->SetStarsLook(look);
    const EditPipeline::View view = *pipeline->StarsView(false);
    EditPipeline::Plan plan = pipeline->PlanOf(LayerKind::Stars);
    const FloatBuffer lum = EditPipeline::StretchedLuminance(view, plan, 0, 0, Width, Height);
    const auto star = pipeline->StarsRatio(view, plan, 0, 0, Width, Height, 2); // full size, bin 2: two passes
    ASSERT_TRUE(star);
    // The reference repeats the two passes: the cross-shaped filter first (false), then the other
    // shape (true). A minimum filter never raises a pixel, so eroded / lum stays at or below 1.
    const std::vector<float> eroded =
        EditPipeline::MinFilter(EditPipeline::MinFilter(lum, Width, Height, false), Width, Height, true);
    for (std::size_t i = 0; i < lum.size(); i += 13) {
        // In nearly black pixels the quotient has no useful value, so they are left out of the
        // comparison.
        if (lum[i] > 0.00001f) {
            EXPECT_NEAR((*star)[i], std::clamp(eroded[i] / lum[i], 0.0f, 1.0f), 1e-5) << i;
        }
    }
    look.StarReduceMode = StarReduceMethod::Halo;
    pipeline->SetStarsLook(look);
    // The new mode reaches StarsRatio through the plan, so a fresh one is needed. The view and
    // luminance from before still apply, as the pixels have not changed.
    plan = pipeline->PlanOf(LayerKind::Stars);
    const auto halo = pipeline->StarsRatio(view, plan, 0, 0, Width, Height, 2);
    for (std::size_t i = 0; i < lum.size(); ++i) {
        if (lum[i] >= 0.7f) {
            EXPECT_EQ((*halo)[i], 1.0f) << i;
        }
    }
}

TEST(EditPipelineMaps, CoreTintOnlyForColourStarsWithSoftCores) {
    const auto mono = Pipeline(2, 1);
    EditPipeline::Plan plan = mono->PlanOf(LayerKind::Stars);
    ASSERT_GT(plan.CoreSoftness, 0);
    // The call is made for its side effect: StarsRatio fills CoreTint in the plan it is given. The
    // returned map is not needed here.
    mono->StarsRatio(*mono->StarsView(true), plan, 0, 0, Width / 2, Height / 2, 1);
    EXPECT_FALSE(plan.CoreTint);

    const auto colour = Pipeline();
    plan = colour->PlanOf(LayerKind::Stars);
    colour->StarsRatio(*colour->StarsView(true), plan, 0, 0, Width / 2, Height / 2, 1);
    ASSERT_TRUE(plan.CoreTint);
    // One preview plane has 120 * 80 = 9600 values, so three of them make 28800.
    const std::size_t plane = static_cast<std::size_t>(Width / 2) * (Height / 2);
    EXPECT_EQ(plan.CoreTint->size(), plane * 3);
    // The stars' red body colour spreads into their cores (the red plane first, the blue plane last).
    const std::size_t body = 6 * (Width / 2) + 6;
    EXPECT_GT((*plan.CoreTint)[body], (*plan.CoreTint)[body + 2 * plane]);
}

TEST(EditPipelineMaps, PreviewStarReductionAtBinFourIsOneHalfBlendedCrossPass) {
    const auto pipeline = Pipeline(4);
    LayerLook look = pipeline->StarsLook();
    look.StarReduce = 1;
    look.StarReduceMode = StarReduceMethod::Star;
    pipeline->SetStarsLook(look);
    const EditPipeline::View view = *pipeline->StarsView(true);
    EditPipeline::Plan plan = pipeline->PlanOf(LayerKind::Stars);
    const FloatBuffer lum = EditPipeline::StretchedLuminance(view, plan, 0, 0, view.Width, view.Height);
    const std::vector<float> cross = EditPipeline::MinFilter(lum, view.Width, view.Height, false);
    const auto ratio = pipeline->StarsRatio(view, plan, 0, 0, view.Width, view.Height, 1);
    ASSERT_TRUE(ratio);
    for (std::size_t i = 0; i < lum.size(); i += 5) {
        if (lum[i] > 0.00001f) {
            // At this coarser bin the erosion goes halfway: a luminance of 0.8 whose cross minimum
            // is 0.4 becomes 0.6, a ratio of 0.75.
            const float blended = lum[i] + (cross[i] - lum[i]) * 0.5f;
            EXPECT_NEAR((*ratio)[i], blended / lum[i], 1e-5) << i;
        }
    }
}

} // namespace
} // namespace halvorn
