/*
 * Runs BuildUpRegion::Crops on small FITS files and checks the crops it returns, one for each
 * input frame, showing the stack's window as it stands after that frame. WriteFrame and
 * WriteMosaic make the mono and colour input, Frame and Window describe it to the call, and At
 * turns stored half floats back into pixel values. The tests cover the arithmetic of one frame,
 * pixels without cover, a frame of weight 0, mixed channel counts and a stop request.
 */
#include "stacking/buildup/BuildUpRegion.h"

#include "pictures/FitsWriter.h"
#include "stacking/StackCancelled.h"
#include "stacking/buildup/HalfFloat.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using testing::TempDir;

constexpr int Width = 64;
constexpr int Height = 48;

// A smooth mono frame (no lone defects for the cleaning to touch) of value 1000 + 3 x + 2 y at stored (x, y).
std::string WriteFrame(const TempDir& folder, const std::string& name) {
    std::vector<float> plane(Width * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            plane[y * Width + x] = static_cast<float>(1000 + 3 * x + 2 * y);
        }
    }
    // One span means one plane, which makes the file a mono picture.
    const std::span<const float> spans[] = {plane};
    const std::string path = (folder.Path() / name).string();
    FitsWriter::WritePlanes(path, spans, Width, Height);
    return path;
}

// A smooth RGGB mosaic that debayers to Width x Height colour planes.
std::string WriteMosaic(const TempDir& folder, const std::string& name) {
    testing::SyntheticFrameSettings settings;
    // Debayering joins 2 x 2 mosaic pixels into one, so the mosaic is twice the stack's size in
    // both directions.
    settings.Width = 2 * Width;
    settings.Height = 2 * Height;
    settings.ReadNoise = 0;
    settings.SkyGradientX = 1;
    settings.Bayer = testing::SyntheticBayer{};
    const std::string path = (folder.Path() / name).string();
    testing::WriteSyntheticFits(path, testing::MakeSyntheticFrame(settings).Image, testing::FitsSamples::Float);
    return path;
}

// The sky holds one value of 900 per channel, so channels must fit the file: 1 for WriteFrame, 3
// for WriteMosaic.
RegionFrame Frame(const std::string& path, double weight,
                  SimilarityTransform transform = SimilarityTransform::Identity(), int channels = 1) {
    return RegionFrame{.Path = path,
                       .Transform = transform,
                       .Sky = std::make_shared<const std::vector<double>>(channels, 900.0),
                       .Scale = 2,
                       .Weight = weight,
                       .Noise = 5};
}

// The crops store a quarter of the pixel value as a half float, hence the factor of 4.
float At(const std::vector<std::uint16_t>& crop, std::size_t i) {
    return HalfFloat::ToFloat(crop[i]) * 4;
}

constexpr int CropX = 10, CropY = 5, CropW = 20, CropH = 10;

// The test window of the stack, uncalibrated, with the given skies.
BuildUpRegion::Window Window(std::span<const double> skies) {
    // The window's rows count from the top and the file's from the bottom; StackHeight is what
    // converts one into the other.
    return {.X = CropX, .Y = CropY, .Width = CropW, .Height = CropH, .StackHeight = Height, .Skies = skies};
}

TEST(BuildUpRegion, OneFrameGivesItsNormalisedWindowPlusTheSky) {
    const TempDir folder;
    const std::vector<double> skies{50};
    const auto crops = BuildUpRegion::Crops({Frame(WriteFrame(folder, "a.fits"), 1)}, Window(skies), {}, {});
    ASSERT_EQ(crops.size(), 1u);
    ASSERT_EQ(crops[0].size(), static_cast<std::size_t>(CropW * CropH));
    for (int j = 0; j < CropH; ++j) {
        for (int k = 0; k < CropW; ++k) {
            // For j = k = 0 the stored row is 48 - 1 - 5 = 42 and the pixel 1000 + 30 + 84 = 1114,
            // so (1114 - 900) * 2 + 50 = 478 is expected.
            const int storedY = Height - 1 - (CropY + j);
            const double expected = (1000 + 3 * (CropX + k) + 2 * storedY - 900.0) * 2 + 50;
            // A half float has 11 significant bits and rounds by up to about 0.0005 of the value,
            // which the relative tolerance of 0.001 covers.
            EXPECT_NEAR(At(crops[0], j * CropW + k), expected, expected * 1e-3) << k << ", " << j;
        }
    }
}

TEST(BuildUpRegion, UncoveredPixelsHoldTheSkyAndZeroWeightsRepeatTheCrop) {
    const TempDir folder;
    const std::string path = WriteMosaic(folder, "a.fits");
    const std::vector<double> skies{50, 60, 70};
    SimilarityTransform far = SimilarityTransform::Identity();
    far.Br = 500; // the frame lies far from the window
    int reported = 0;
    const SimilarityTransform same = SimilarityTransform::Identity();
    const auto crops = BuildUpRegion::Crops({Frame(path, 1, far, 3), Frame(path, 1, same, 3), Frame(path, 0, same, 3)},
                                            Window(skies), [&](int done) { reported = done; }, {});
    ASSERT_EQ(crops.size(), 3u);
    EXPECT_EQ(reported, 3);
    const std::size_t n = CropW * CropH;
    for (std::size_t c = 0; c < 3; ++c) {
        // The planes follow one another, n values each, so c * n + 7 is the same pixel in each
        // channel. A quarter of 50, 60 or 70 fits a half float exactly, so no tolerance is needed.
        EXPECT_FLOAT_EQ(At(crops[0], c * n + 7), static_cast<float>(skies[c]));
    }
    EXPECT_NE(crops[1], crops[0]);
    EXPECT_EQ(crops[2], crops[1]);
}

TEST(BuildUpRegion, AMonoFrameInAColourStackStops) {
    const TempDir folder;
    // Three skies ask for a colour stack, while the frame has a single plane.
    const std::vector<double> skies{50, 60, 70};
    EXPECT_THAT(
        [&] { BuildUpRegion::Crops({Frame(WriteFrame(folder, "mono.fits"), 1)}, Window(skies), {}, {}); },
        ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq("The frames are not all color or all mono.")));
}

TEST(BuildUpRegion, AStoppedCallReturnsNoCrops) {
    const TempDir folder;
    std::stop_source stop;
    // Stopped before the call begins, so the outcome does not depend on timing.
    stop.request_stop();
    const std::vector<double> skies{50};
    EXPECT_THROW(BuildUpRegion::Crops({Frame(WriteFrame(folder, "a.fits"), 1)}, Window(skies), {}, stop.get_token()),
                 StackCancelled);
}

} // namespace
} // namespace halvorn
