/*
 * Synthetic skies and star layers with known levels and noise are fitted by EditPipeline, and the
 * resulting curves, notes and pixels are compared with what went in. A sky fit of a colour layer
 * levels red and blue to green in the layer's own planes, and a stars fit subtracts a pedestal
 * there. Both changes are seen through the shared layer, so the tests copy the planes before a fit
 * wherever they compare pixels later. The pipeline also carries a sky baseline from one fit to the
 * next, which makes the order of fits, resets and layer changes part of what is tested. Notes()
 * and SkyBaseline() are read after the fit they describe.
 */
#include "edit/EditPipeline.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace halvorn {
namespace {

using PlaneList = EditLayer::PlaneList;

constexpr int Width = 480;
constexpr int Height = 320;
constexpr float GreenSky = 0.05f;

// A colour stack: a noisy sky whose red is 0.010 above green and blue 0.005 below, with a few stars.
PlaneList ColourSky(float noise = 0.002f, float floorScale = 1.0f, unsigned seed = 5) {
    // The generator is seeded on entry, so equal arguments give the same pixels. Another seed
    // gives other noise over the same sky and stars.
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0, noise);
    // floorScale multiplies the three sky levels and leaves noise and stars alone. With noise
    // 0.002 and a scale of 2, green lies at 0.1, and red stands 0.020 above it rather than 0.010.
    const float skies[3] = {GreenSky + 0.010f, GreenSky, GreenSky - 0.005f};
    PlaneList planes(3, std::vector<float>(Width * Height));
    for (int row = 0; row < Height; ++row) {
        for (int column = 0; column < Width; ++column) {
            // Peaks of 1 stand where column % 97 is 48 and row % 89 is 44, which gives 5 x 4 = 20
            // stars. They cover so few pixels that the plane's median stays at the sky.
            const double star = std::exp(-(std::pow(column % 97 - 48, 2) + std::pow(row % 89 - 44, 2)) / 4.0);
            for (int p = 0; p < 3; ++p) {
                planes[p][row * Width + column] = skies[p] * floorScale + gauss(random) + static_cast<float>(star);
            }
        }
    }
    return planes;
}

// The median of a plane's data (finite, not 0).
double Median(std::vector<float> plane) {
    // The plane is taken by value because both steps reorder or shrink it. At least one pixel must
    // survive the filter. For an even count, index size / 2 is the upper of the two middle values.
    std::erase_if(plane, [](float v) { return !std::isfinite(v) || v == 0; });
    std::nth_element(plane.begin(), plane.begin() + plane.size() / 2, plane.end());
    return plane[plane.size() / 2];
}

std::shared_ptr<EditLayer> SkyLayer(PlaneList planes) {
    return std::make_shared<EditLayer>(std::move(planes), Width, Height, 200, false);
}

// A colour stars layer: stars on a flat residual background of 0.002 in every plane.
std::shared_ptr<EditLayer> StarsLayer() {
    PlaneList planes(3, std::vector<float>(Width * Height, 0.002f));
    for (int row = 0; row < Height; ++row) {
        for (int column = 0; column < Width; ++column) {
            const double star = std::exp(-(std::pow(column % 41 - 20, 2) + std::pow(row % 37 - 18, 2)) / 3.0);
            // Beyond about five pixels from a centre nothing is added, so the background stays at
            // exactly 0.002f. The exact pedestal comparisons below depend on that flatness.
            if (star > 1e-4) {
                for (auto& plane : planes) {
                    plane[row * Width + column] += static_cast<float>(star);
                }
            }
        }
    }
    return std::make_shared<EditLayer>(std::move(planes), Width, Height, 200, true);
}

// A look marked as pre-stretched gets its curve without measuring the sky: median 0.14 and noise
// 0.02 are expected although the green sky lies at 0.05. The planes must also come out unchanged,
// so this path does not neutralise the colour sky.
TEST(EditPipelineFit, PreStretchedLooksGetAFixedCurve) {
    EditPipeline pipeline(SkyLayer(ColourSky()));
    const PlaneList before = pipeline.Layer()->Planes();
    LayerLook look;
    look.IsPreStretched = true;
    look.BlackClip = -2.8;
    look.White = 1;
    look.Brightness = 0.12;
    const Stretch::Curve curve = pipeline.FitSky(*pipeline.Layer(), look, true);
    EXPECT_DOUBLE_EQ(curve.Black, 0.07);
    EXPECT_DOUBLE_EQ(curve.White, 1);
    EXPECT_DOUBLE_EQ(curve.Midtone, 0.88);
    EXPECT_EQ(curve.Median, 0.14);
    EXPECT_EQ(curve.Noise, 0.02);
    EXPECT_EQ(curve.Maximum, 1);
    // The lower ends of both settings: a clip of 0 puts black at 0, and a white of 0 gives 0.05,
    // which keeps white above black.
    look.BlackClip = 0;
    look.White = 0;
    EXPECT_EQ(pipeline.FitSky(*pipeline.Layer(), look, true).Black, 0);
    EXPECT_DOUBLE_EQ(pipeline.FitSky(*pipeline.Layer(), look, true).White, 0.05);
    EXPECT_EQ(pipeline.Layer()->Planes(), before);
}

TEST(EditPipelineFit, NeutralisesTheSkyOnceForEveryLayerSharingThePlanes) {
    const auto layer = SkyLayer(ColourSky());
    EditPipeline pipeline(layer);
    pipeline.FitOf(LayerKind::Sky);
    const PlaneList& planes = layer->Planes();
    // The median of 153600 samples with noise 0.002 scatters by less than 1e-5, so a tolerance of
    // 1e-4 allows for sampling and still catches an offset of 0.005 left in place.
    EXPECT_NEAR(Median(planes[0]), Median(planes[1]), 1e-4);
    EXPECT_NEAR(Median(planes[2]), Median(planes[1]), 1e-4);
    ASSERT_TRUE(pipeline.Notes().SkyShift);
    // The shift holds two values, red and blue, both measured from green, which is the channel
    // that stays put. Their signs are those of the offsets in ColourSky.
    EXPECT_NEAR((*pipeline.Notes().SkyShift)[0], 0.010, 5e-4);
    EXPECT_NEAR((*pipeline.Notes().SkyShift)[1], -0.005, 5e-4);
    // The preview planes need the same correction as the full planes, or the preview would keep
    // the old tint.
    EXPECT_NEAR(Median(layer->PreviewPlanes()[0]), Median(layer->PreviewPlanes()[1]), 2e-4);

    const PlaneList corrected = planes;
    LayerLook brighter = pipeline.Look();
    // A new brightness forces a new fit. The pixels must not be shifted a second time by it, hence
    // the exact comparison with the copy.
    brighter.Brightness = 0.2;
    pipeline.SetLook(brighter);
    pipeline.FitOf(LayerKind::Sky);
    EXPECT_EQ(layer->Planes(), corrected);

    // A second pipeline over the same planes (a stars view of them) does not correct them again.
    EditPipeline other(std::make_shared<EditLayer>(EditLayer::WithStarsBinning(*layer, 2, 10, 10)));
    other.FitSky(*other.Layer(), other.Look(), true);
    // The same view now serves as the stars layer too, so the stars path also runs over the
    // corrected planes and has to leave them as they are.
    other.SetStars(other.Layer());
    other.FitOf(LayerKind::Stars);
    EXPECT_EQ(layer->Planes(), corrected);
}

// With one plane there is no second channel to level against, so the fit must leave the pixels bit
// for bit equal, the flag unset and the noise scale at 1.
TEST(EditPipelineFit, MonoLayersAreNeverNeutralised) {
    PlaneList mono{ColourSky()[0]};
    const PlaneList before = mono;
    EditPipeline pipeline(std::make_shared<EditLayer>(std::move(mono), Width, Height, 200, false));
    pipeline.FitOf(LayerKind::Sky);
    EXPECT_EQ(pipeline.Layer()->Planes(), before);
    EXPECT_FALSE(pipeline.Layer()->SkyNeutralized());
    EXPECT_EQ(EditPipeline::NoisiestChannelScale(*pipeline.Layer(), false), 1.0);
}

TEST(EditPipelineFit, AnEditedLayerKeepsTheStretch) {
    EditPipeline pipeline(SkyLayer(ColourSky()));
    const Stretch::Curve first = pipeline.FitOf(LayerKind::Sky);
    ASSERT_TRUE(pipeline.SkyBaseline().Sample);
    EXPECT_EQ(pipeline.Notes().Baseline, EditPipeline::BaselineCase::NewReference);

    // Gradient removal makes a new layer whose sky is a little lower.
    const auto subtract = [&] {
        PlaneList planes = pipeline.Layer()->Planes();
        for (auto& plane : planes) {
            for (std::size_t i = 0; i < plane.size(); ++i) {
                // i % Width is the column, so the amount removed rises from 0 at the left edge to
                // just under 0.004 at the right, 0.002 on average. The sky moves a little, but not
                // enough to count as another picture.
                plane[i] -= 0.004f * static_cast<float>(i % Width) / Width;
            }
        }
        return planes;
    };
    const auto fresh = SkyLayer(subtract());
    // The layer is passed to FitSky without becoming the pipeline's own. The kept sample is
    // reused, so the curve equals the first one exactly and the picture does not jump in
    // brightness after the edit.
    EXPECT_EQ(pipeline.FitSky(*fresh, pipeline.Look(), true), first);
    EXPECT_EQ(pipeline.Notes().Baseline, EditPipeline::BaselineCase::Reused);

    // The argument is built while the first layer is still in place, so the gradient is subtracted
    // once and the new layer has the same pixels as the one above. Once it is the pipeline's own
    // layer, the same curve is reported under another case.
    pipeline.Set(SkyLayer(subtract()), nullptr);
    EXPECT_EQ(pipeline.FitOf(LayerKind::Sky), first);
    EXPECT_EQ(pipeline.Notes().Baseline, EditPipeline::BaselineCase::LayerBaseline);
}

TEST(EditPipelineFit, ALaterCleanerLayerIsLiftedToTheReferenceNoise) {
    EditPipeline pipeline(SkyLayer(ColourSky(0.004f)));
    pipeline.FitOf(LayerKind::Sky);
    const double reference = pipeline.SkyBaseline().SkyNoiseReference;
    ASSERT_GT(reference, 0);
    // Half the noise on a doubled sky level. The expected factor is 0.004 / 0.002 = 2, so noise is
    // compared in absolute terms. Measured against the sky it would be 0.08 / 0.02 = 4, well
    // outside the tolerance.
    const auto cleaner = SkyLayer(ColourSky(0.002f, 2.0f, 9));
    pipeline.FitSky(*cleaner, pipeline.Look(), true);
    EXPECT_EQ(pipeline.Notes().Baseline, EditPipeline::BaselineCase::NoiseLifted);
    EXPECT_NEAR(pipeline.SkyBaseline().NoiseFactor, 2.0, 0.3);
    EXPECT_NEAR(pipeline.SkyBaseline().SkySig, reference, reference * 0.01);
}

// After a gradient removal the editor resets the baseline: the kept sample, floor and noise go, the reference
// noise stays, so the new layer gets a fresh sample lifted to the same reference instead of the old sample.
TEST(EditPipelineFit, AResetBaselineKeepsOnlyTheReferenceNoise) {
    EditPipeline pipeline(SkyLayer(ColourSky(0.004f)));
    pipeline.FitOf(LayerKind::Sky);
    // The state is held by value, so these numbers survive the reset and can be compared with what
    // it leaves.
    const EditPipeline::SkyBaselineState before = pipeline.SkyBaseline();
    ASSERT_TRUE(before.Sample);
    ASSERT_GT(before.SkyNoiseReference, 0);

    pipeline.ResetSkyBaseline();
    const EditPipeline::SkyBaselineState reset = pipeline.SkyBaseline();
    EXPECT_FALSE(reset.Sample);
    // NaN marks a floor or noise that has not been measured. It is unequal to itself, so it has to
    // be tested with isnan and not with a comparison.
    EXPECT_TRUE(std::isnan(reset.SkyMed));
    EXPECT_TRUE(std::isnan(reset.SkySig));
    EXPECT_EQ(reset.SkyNoiseReference, before.SkyNoiseReference);
    EXPECT_EQ(reset.SkyNoiseReferencePeak, before.SkyNoiseReferencePeak);

    // The same picture again would have reused the kept sample; now it is sampled afresh against the reference.
    pipeline.FitSky(*SkyLayer(ColourSky(0.004f)), pipeline.Look(), true);
    EXPECT_EQ(pipeline.Notes().Baseline, EditPipeline::BaselineCase::NoiseLifted);
    EXPECT_TRUE(pipeline.SkyBaseline().Sample);
}

// An editor opened on a saved project hands the project's reference noise to its new pipeline: the first fit of a
// cleaner picture is then lifted to it rather than taken as a new reference.
TEST(EditPipelineFit, AGivenReferenceNoiseLiftsTheFirstFit) {
    EditPipeline first(SkyLayer(ColourSky(0.004f)));
    first.FitOf(LayerKind::Sky);
    const EditPipeline::SkyBaselineState saved = first.SkyBaseline();
    ASSERT_GT(saved.SkyNoiseReference, 0);

    EditPipeline reopened(SkyLayer(ColourSky(0.002f, 2.0f, 9)));
    // The reference has to be set before the first fit. Without one, that fit takes its own noise
    // as the reference, as the pipeline at the end of this test shows with the same pixels.
    reopened.SetSkyNoiseReference(saved.SkyNoiseReference, saved.SkyNoiseReferencePeak);
    reopened.FitOf(LayerKind::Sky);
    EXPECT_EQ(reopened.Notes().Baseline, EditPipeline::BaselineCase::NoiseLifted);
    // Lifting adapts the new picture to the reference and must not move the reference itself, or
    // it would drift from one saved project to the next.
    EXPECT_EQ(reopened.SkyBaseline().SkyNoiseReference, saved.SkyNoiseReference);
    EXPECT_NEAR(reopened.SkyBaseline().SkySig, saved.SkyNoiseReference, saved.SkyNoiseReference * 0.01);

    EditPipeline fresh(SkyLayer(ColourSky(0.002f, 2.0f, 9)));
    fresh.FitOf(LayerKind::Sky);
    EXPECT_EQ(fresh.Notes().Baseline, EditPipeline::BaselineCase::NewReference);
}

TEST(EditPipelineFit, RemovesTheStarsPedestalOnce) {
    EditPipeline pipeline(SkyLayer(ColourSky()));
    const auto stars = StarsLayer();
    const PlaneList before = stars->Planes();
    pipeline.SetStars(stars);
    const Stretch::Curve fit = pipeline.FitOf(LayerKind::Stars);
    ASSERT_EQ(pipeline.Notes().Pedestals.size(), 3u);
    for (double pedestal : pipeline.Notes().Pedestals) {
        EXPECT_FLOAT_EQ(static_cast<float>(pedestal), 0.002f);
    }
    const PlaneList& after = stars->Planes();
    for (std::size_t i = 0; i < before[0].size(); i += 7) {
        // This is computed in float because the comparison is exact. A background pixel gives
        // 0.002 - 0.002 = 0, and results below 0 are held at 0.
        const float expected = before[0][i] - 0.002f > 0 ? before[0][i] - 0.002f : 0.0f;
        ASSERT_EQ(after[0][i], expected);
    }
    EXPECT_GT(fit.Maximum, 0.5);
    EXPECT_GE(fit.Beta, 1);

    // Served from the cache: pixels changed in place do not change the fit.
    const PlaneList corrected = after;
    // A value of 50 is far above the star peaks near 1, so a new measurement would show it.
    // PixelsChanged() is not called, so the cached fit is returned.
    stars->MutablePlanes()[0][0] = 50;
    EXPECT_EQ(pipeline.FitOf(LayerKind::Stars), fit);
    // The pixel is put back because the next look forces a real fit, and the planes are compared
    // with the corrected copy after it.
    stars->MutablePlanes()[0][0] = corrected[0][0];
    LayerLook mtf = pipeline.StarsLook();
    mtf.Mode = StretchMode::Mtf;
    pipeline.SetStarsLook(mtf);
    const Stretch::Curve mtfFit = pipeline.FitOf(LayerKind::Stars);
    EXPECT_EQ(stars->Planes(), corrected);
    // The two modes use different members of the curve: the default stars look yields a Beta of at
    // least 1, while the Mtf mode leaves Beta at 0 and solves for a midtone strictly between 0 and
    // 1.
    EXPECT_EQ(mtfFit.Beta, 0);
    EXPECT_GT(mtfFit.Midtone, 0);
    EXPECT_LT(mtfFit.Midtone, 1);
}

// A stars layer of zeros and an absent stars layer are different cases. The first has nothing to
// measure and gets a neutral curve, with unnamed members at their defaults; the second is a
// caller's error and throws.
TEST(EditPipelineFit, FallsBackOnEmptyStars) {
    EditPipeline pipeline(SkyLayer(ColourSky()));
    pipeline.SetStars(
        std::make_shared<EditLayer>(PlaneList(3, std::vector<float>(Width * Height, 0.0f)), Width, Height, 200, true));
    const Stretch::Curve fit = pipeline.FitOf(LayerKind::Stars);
    EXPECT_EQ(fit, (Stretch::Curve{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1}));
    EXPECT_THROW(EditPipeline(SkyLayer(ColourSky())).FitOf(LayerKind::Stars), std::invalid_argument);
}

TEST(EditPipelineFit, SolvesTheStarsBeta) {
    // For x between 0 and 1, asinh(beta x) / asinh(beta) lies above x whatever the positive beta.
    // A target of 0.3 is therefore out of reach from 0.5, and the solver hands back 0.5.
    EXPECT_EQ(EditPipeline::SolveStarsHyperbolicBeta(0.5, 0.3), 0.5);
    const double beta = EditPipeline::SolveStarsHyperbolicBeta(0.1, 0.116 * 2);
    EXPECT_NEAR(std::asinh(beta * 0.1) / std::asinh(beta), 0.232, 1e-6);
}

TEST(EditPipelineFit, StatisticsOfTooLittle) {
    // Too little input gives a defined result instead of an error: zeros for the pair statistics,
    // the sigma and the joint sky, but NaN for the dark sky floor. The extra parentheses keep the
    // commas of the template arguments from splitting the macro's arguments.
    EXPECT_EQ(EditPipeline::MedianAndMad({}), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(EditPipeline::ClippedSky({}), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(EditPipeline::RobustSigma(std::vector<float>(15, 1.0f)), 0);
    const EditLayer tiny(PlaneList{std::vector<float>(16, 1.0f)}, 4, 4, 4, false);
    EXPECT_TRUE(std::isnan(EditPipeline::DarkSkyFloorAndNoise(tiny, true).Floor));
    EXPECT_EQ(EditPipeline::JointSky(tiny.Planes()[0], tiny.Planes()[0], tiny.Planes()[0], 4, 4),
              (std::array<double, 7>{}));
}

TEST(EditPipelineFit, ChannelFitsFollowTheNeutralisedSky) {
    EditPipeline pipeline(SkyLayer(ColourSky()));
    const auto fits = pipeline.ChannelFitsOf(pipeline.Look());
    // Median is stored as a fraction of Maximum, so the product brings both channels back to pixel
    // units. No sky fit comes first, so ChannelFitsOf has to neutralise by itself; otherwise red
    // and green would differ by 0.010, five times the tolerance.
    EXPECT_NEAR(fits[0].Median * fits[0].Maximum, fits[1].Median * fits[1].Maximum, 2e-3);
    EXPECT_TRUE(pipeline.Layer()->SkyNeutralized());
}

TEST(EditPipelineFit, FitsAreTheSameOnOneThreadAndMany) {
    const PlaneList planes = ColourSky();
    const auto fitAll = [&] {
        // Layers are built anew on each call because a fit corrects them in place. Shared ones
        // would give the second run pixels that are already levelled.
        EditPipeline pipeline(SkyLayer(planes));
        pipeline.SetStars(StarsLayer());
        return std::pair{pipeline.FitOf(LayerKind::Sky), pipeline.FitOf(LayerKind::Stars)};
    };
    // An arena with one slot runs the parallel loops on the calling thread alone. The curves are
    // compared exactly, so the way the work is split must not change even the last bit of a sum.
    tbb::task_arena one(1);
    const auto single = one.execute(fitAll);
    EXPECT_EQ(fitAll(), single);
}

} // namespace
} // namespace halvorn
