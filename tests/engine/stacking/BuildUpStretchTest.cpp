/*
 * Covers turning a build-up step into pixels for the screen: level names, unpacking half samples
 * into float planes, rendering the preview and crop at a stretch level, and comparing steps.
 * MakeStep builds a step from one generated star field, together with the curves that RenderCrop
 * picks from by level; the rendering tests then vary the level or take those curves away. Rendered
 * pictures have four bytes per pixel, which IsGrey relies on.
 */
#include "stacking/buildup/BuildUpStretch.h"

#include "stacking/buildup/BuildUpSnapshots.h"
#include "stacking/buildup/HalfFloat.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace halvorn {
namespace {

TEST(BuildUpStretch, NamesTheThreeLevels) {
    EXPECT_EQ(BuildUpStretch::Name(0), "Normal");
    EXPECT_EQ(BuildUpStretch::Name(1), "Strong");
    EXPECT_EQ(BuildUpStretch::Name(2), "Extreme");
    EXPECT_EQ(BuildUpStretch::Name(3), "");
    EXPECT_EQ(BuildUpStretch::Name(-1), "");
}

TEST(BuildUpStretch, UnpackReadsBackFourTimesTheHalfSamples) {
    const std::vector<std::uint16_t> samples{HalfFloat::FromFloat(0.25f), HalfFloat::FromFloat(100.5f),
                                             HalfFloat::FromFloat(-1), HalfFloat::FromFloat(3)};
    // Samples lie one plane after the other: 2 pixels in 2 channels split into the first two and
    // the last two values, and the negative one keeps its sign. The inputs are exact in half
    // precision, so equality holds.
    EXPECT_EQ(BuildUpStretch::Unpack(samples, 2, 2), (std::vector<std::vector<float>>{{1, 402}, {-4, 12}}));
    // 3 pixels in 2 channels would need 6 samples, not 4.
    EXPECT_THROW(BuildUpStretch::Unpack(samples, 3, 2), std::invalid_argument);
    EXPECT_EQ(BuildUpStretch::Ones(3), (std::vector<double>{1, 1, 1}));
}

// A step of a mono or colour stack whose preview and crop are one generated star field, with the crop curves of
// that field.
BuildUpStep MakeStep(int channels) {
    const int width = 360;
    const int height = 240;
    testing::SyntheticFrameSettings settings{
        .Width = width, .Height = height, .Seed = 17, .SkyLevel = 300, .ReadNoise = 6};
    settings.Stars = testing::RandomStarField(
        {.Count = 30, .Width = width, .Height = height, .Margin = 10, .MinFlux = 5000, .MaxFlux = 200000, .Seed = 17});
    const auto frame = testing::MakeSyntheticFrame(settings);
    auto samples = std::make_shared<std::vector<std::uint16_t>>();
    for (int c = 0; c < channels; ++c) {
        for (const float value : frame.Image.Data) {
            samples->push_back(HalfFloat::FromFloat(value * 0.25f));
        }
    }
    // Every span views the one frame, which must live until ReferenceCurves has returned.
    const std::vector<std::span<const float>> planes(static_cast<std::size_t>(channels), frame.Image.Data);
    const std::vector<double> ones(static_cast<std::size_t>(channels), 1.0);
    // 300 is the SkyLevel the field was generated with.
    const std::vector<double> skies(static_cast<std::size_t>(channels), 300.0);
    return BuildUpStep{.Width = width,
                       .Height = height,
                       .Preview = samples,
                       .CropWidth = width,
                       .CropHeight = height,
                       .Crop = samples,
                       .CropCurves = std::make_shared<const std::vector<Stretch::Curve>>(
                           BuildUpSnapshots::ReferenceCurves(planes, width, height, 3, ones, skies)),
                       .Channels = channels,
                       .Skies = channels == 3 ? std::optional(skies) : std::nullopt};
}

// Compares the first three bytes of each pixel with one another, so the order of the colours does
// not matter, and wants the fourth opaque. An empty picture passes, so a size check has to go with
// it.
bool IsGrey(const std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] != pixels[i + 1] || pixels[i] != pixels[i + 2] || pixels[i + 3] != 255) {
            return false;
        }
    }
    return true;
}

TEST(BuildUpStretch, AMonoStepRendersGrey) {
    const BuildUpStep step = MakeStep(1);
    const auto preview = BuildUpStretch::RenderPreview(step, 0);
    const auto crop = BuildUpStretch::RenderCrop(step, 0);
    EXPECT_EQ(preview.size(), 360u * 240u * 4u);
    EXPECT_EQ(crop.size(), 360u * 240u * 4u);
    EXPECT_TRUE(IsGrey(preview));
    EXPECT_TRUE(IsGrey(crop));
}

TEST(BuildUpStretch, CropLevelsOutsideTheCurvesTakeTheNearest) {
    const BuildUpStep step = MakeStep(3);
    EXPECT_EQ(BuildUpStretch::RenderCrop(step, 7), BuildUpStretch::RenderCrop(step, 2));
    EXPECT_EQ(BuildUpStretch::RenderCrop(step, -1), BuildUpStretch::RenderCrop(step, 0));
    // Without this the equalities above would also hold for a renderer that ignored the level.
    EXPECT_NE(BuildUpStretch::RenderCrop(step, 0), BuildUpStretch::RenderCrop(step, 2));
    // Equal channels of a colour step render grey too.
    EXPECT_TRUE(IsGrey(BuildUpStretch::RenderPreview(step, 1)));

    // The copy has its own pointer to the curves, so step keeps its own. With an empty list or a
    // null pointer there is no nearest curve to take, and rendering throws.
    BuildUpStep bare = step;
    bare.CropCurves = std::make_shared<const std::vector<Stretch::Curve>>();
    EXPECT_THROW(BuildUpStretch::RenderCrop(bare, 0), std::invalid_argument);
    bare.CropCurves = nullptr;
    EXPECT_THROW(BuildUpStretch::RenderCrop(bare, 0), std::invalid_argument);
}

TEST(BuildUpStretch, StepsCompareTheirPicturesAsTheSameObjects) {
    const BuildUpStep step = MakeStep(1);
    BuildUpStep copy = step;
    EXPECT_EQ(copy, step);
    // The same samples in a new buffer make the steps unequal: pictures are compared by address,
    // not by content.
    copy.Preview = std::make_shared<std::vector<std::uint16_t>>(*step.Preview);
    EXPECT_NE(copy, step);
    EXPECT_TRUE(step.ToString().starts_with("BuildUpStep { Added = 0, Total = 0, FramePath = , Weight = 0"));
}

} // namespace
} // namespace halvorn
