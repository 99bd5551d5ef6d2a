/*
 * Checks how a background model is taken off a panel, and that flattening a whole panel is the
 * built-in gradient fit followed by that step. ApplyProtectedModel subtracts or divides by the
 * model about its mean, so the sky keeps its level, and limits how much a subtraction may take.
 * The first tests feed it hand-made models with known answers; the later ones run
 * PreFlattenSourcePanel on tilted skies, with one or three planes.
 */
#include "mosaic/PanelFlattening.h"

#include "process/GradientFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;

namespace {

constexpr int W = 400;
constexpr int H = 300;

// One seed gives the same plane each time, so a failing case can be repeated exactly.
std::vector<float> Noisy(float level, float sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, sigma);
    std::vector<float> plane(static_cast<std::size_t>(W) * H);
    for (float& value : plane) {
        value = level + noise(random);
    }
    return plane;
}

TEST(PanelFlattening, ANebulaInTheModelIsSubtractedOnlyUpToASoftCap) {
    std::vector<float> source = Noisy(1.0f, 0.01f, 1);
    std::vector<float> model(source.size(), 1.0f);
    // A nebula in the picture that leaked into the model, far above the model's mean.
    for (int y = 100; y < 140; ++y) {
        for (int x = 100; x < 140; ++x) {
            source[static_cast<std::size_t>(y) * W + x] += 1.0f;
            model[static_cast<std::size_t>(y) * W + x] = 2.0f;
        }
    }
    const std::vector<float> flat = ApplyProtectedModel(source, model, false, W, {});
    // 1600 of the 120,000 model pixels hold 2 instead of 1, so the mean is about 1.0133.
    const double mean = 1 + 1600.0 / (W * H);
    const std::size_t sky = 10 * W + 10;
    // Only the model's departure from its mean comes off. Plain sky has 1 - 1.0133, so it rises by
    // about 0.0133.
    EXPECT_NEAR(flat[sky], source[sky] - (1 - mean), 1e-5);
    // The cap is 0.45 x the mean; above it the excess is squeezed into at most half the cap again.
    const std::size_t bump = 120 * W + 120;
    const double cap = 0.45 * mean;
    // The model stands 0.987 above its mean and the cap is 0.456. The remaining 0.531 is squeezed
    // by tanh to 0.224, so about 0.68 comes off instead of 0.987, just under the limit of 1.5 x
    // cap = 0.684.
    EXPECT_NEAR(source[bump] - flat[bump], cap + cap / 2 * std::tanh((2 - mean - cap) / (cap / 2)), 1e-5);
    EXPECT_LT(source[bump] - flat[bump], 1.5 * cap);
}

TEST(PanelFlattening, OverSubtractionEndsSoftlyBelowTheFloorNeverAtZero) {
    const std::vector<float> source = Noisy(1.0f, 0.01f, 2);
    std::vector<float> model(source.size(), 0.2f);
    model[50 * W + 50] = 0.2f + 5.0f; // a wild model pixel that would push the sky far below zero
    const std::vector<float> flat = ApplyProtectedModel(source, model, false, W, {});
    // The mean is about 0.2, so the cap is 0.09 and at most 0.135 can come off. The pixel stays
    // near 0.865, where the plain difference would have left it near -4.
    EXPECT_GT(flat[50 * W + 50], 0.5f);
    EXPECT_GT(flat[50 * W + 50], 1e-6f);
}

TEST(PanelFlattening, TooFewSamplesOrAMismatchedModelCopyTheSource) {
    std::vector<float> source(static_cast<std::size_t>(W) * H, 0.0f);
    // Just 50 pixels hold a value and the rest are 0, too few to judge the sky by, so the source
    // comes back unchanged.
    for (int k = 0; k < 50; ++k) {
        source[static_cast<std::size_t>(k) * 1000] = 1;
    }
    const std::vector<float> model(source.size(), 0.3f);
    EXPECT_EQ(ApplyProtectedModel(source, model, false, W, {}), source);
    const std::vector<float> sky = Noisy(1.0f, 0.01f, 3);
    // A model of 10 pixels cannot be matched to the panel; it is refused as a whole rather than
    // applied to the first pixels.
    EXPECT_EQ(ApplyProtectedModel(sky, std::vector<float>(10, 1.0f), false, W, {}), sky);
}

TEST(PanelFlattening, DividingScalesByTheModelAboutItsMean) {
    const std::vector<float> source(static_cast<std::size_t>(W) * H, 2.0f);
    std::vector<float> model(source.size(), 1.0f);
    model[0] = 2.0f;
    // Each pixel becomes source x mean / model. Where the model is 2, the value 2 drops to about
    // 1; elsewhere it stays about 2. The soft cap of subtraction does not act here, or the first
    // pixel would stay well above 1.
    const std::vector<float> flat = ApplyProtectedModel(source, model, true, W, {});
    const double mean = (1.0 * (source.size() - 1) + 2.0) / source.size();
    EXPECT_NEAR(flat[0], mean / 2 * 2, 1e-3);
    EXPECT_NEAR(flat[5], mean * 2, 1e-3);
}

TEST(PanelFlattening, AnOutsideMethodWithoutTheProgramUsesTheBuiltInFit) {
    std::vector<float> tilted = Noisy(0.1f, 0.001f, 4);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            tilted[static_cast<std::size_t>(y) * W + x] += 0.05f * x / W;
        }
    }
    MosaicOptions options;
    options.PanelGradientMethod = GradientMethod::Ai;
    // The outside method is chosen but no tools are passed (nullptr), so the flattening must
    // neither fail nor hand back the tilted plane.
    const PanelPlanes flat = PreFlattenSourcePanel({tilted}, W, H, options, nullptr, {}, {});
    ASSERT_EQ(flat.size(), 1u);
    const auto columnMean = [&](const std::vector<float>& plane, int x) {
        double sum = 0;
        for (int y = 0; y < H; ++y) {
            sum += plane[static_cast<std::size_t>(y) * W + x];
        }
        return sum / H;
    };
    // Columns 5 and 395 are 390 apart, so the tilt measures 0.05 x 390 / 400, about 0.049, before
    // flattening.
    EXPECT_NEAR(columnMean(tilted, W - 5) - columnMean(tilted, 5), 0.05, 0.005);
    EXPECT_NEAR(columnMean(flat[0], W - 5) - columnMean(flat[0], 5), 0, 0.005);
}

struct FlattenCase {
    std::string Name;
    int Planes;
    bool Divide;
};

class PanelFlatteningAsBefore : public testing::TestWithParam<FlattenCase> {};

// The panel's removal written out plainly: the whole built-in removal run for its model, the model then applied to
// a copy of each plane. Flattening the panel must give these planes bit for bit, dividing or subtracting.
TEST_P(PanelFlatteningAsBefore, IsTheWholeRemovalsModelAppliedToACopyBitForBit) {
    const FlattenCase& tested = GetParam();
    PanelPlanes planes;
    for (int c = 0; c < tested.Planes; ++c) {
        std::vector<float> plane = Noisy(0.1f + 0.01f * c, 0.001f, 10 + c);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Each plane gets a steeper slope in x than the one before it, so planes need
                // models of their own and swapping two models would show.
                plane[static_cast<std::size_t>(y) * W + x] += 0.04f * x / W + 0.02f * y / H + 0.01f * c * x / W;
            }
        }
        planes.push_back(std::move(plane));
    }
    MosaicOptions options;
    options.PanelGradientDivide = tested.Divide;
    // The spans only point into `planes`, which must not be changed or resized while they are in
    // use.
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const GradientResult removed =
        GradientFit::RemoveWithLevels(spans, W, H, options.PanelGradientDegree, false, tested.Divide, {}, false).Result;
    PanelPlanes expected;
    for (std::size_t c = 0; c < planes.size(); ++c) {
        expected.push_back(ApplyProtectedModel(planes[c], *removed.Model[c], tested.Divide, W, {}));
        // Without this the comparison below would also hold if the fit found nothing and both
        // sides were plain copies.
        EXPECT_NE(expected.back(), planes[c]) << c;
    }
    // Vector equality compares each float exactly, so even a different order of the arithmetic
    // could fail this test.
    EXPECT_EQ(PreFlattenSourcePanel(planes, W, H, options, nullptr, {}, {}), expected);
}

INSTANTIATE_TEST_SUITE_P(Removals, PanelFlatteningAsBefore,
                         testing::Values(FlattenCase{"MonoSubtracted", 1, false}, FlattenCase{"MonoDivided", 1, true},
                                         FlattenCase{"ColourSubtracted", 3, false},
                                         FlattenCase{"ColourDivided", 3, true}),
                         [](const testing::TestParamInfo<FlattenCase>& info) { return info.param.Name; });

} // namespace
