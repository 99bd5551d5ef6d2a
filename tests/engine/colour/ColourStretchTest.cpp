/*
 * Checks the way from linear colour planes to a 16-bit picture and from there to a small 8-bit
 * preview. The preview tests build pictures by hand and follow the block averaging, the byte order
 * and the refusal of a grey picture. The render test feeds in noise with one red block, then reads
 * sky brightness and orientation back from the interleaved samples.
 */
#include "colour/ColourStretch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace halvorn {
namespace {

struct BinCase {
    const char* Label;
    int Width;
    int LargestWidth;
    int PreviewWidth;
};

class PreviewBins : public ::testing::TestWithParam<BinCase> {};

// The block is the smallest whole number that brings the width within the limit: 6000 at 1024
// needs 6 and gives 1000, while 1001 at 500 needs 3 and gives 333, dropping the last two columns.
TEST_P(PreviewBins, BinWholeBlocksToTheLargestWidth) {
    const BinCase& c = GetParam();
    // 65535 / 255 = 257, so a sample of 257 * 10 becomes exactly the byte 10 and averaging equal
    // samples can't blur the check.
    StretchedImage picture{.Pixels = StretchedImage::Samples(static_cast<std::size_t>(c.Width) * 12 * 3, 257 * 10),
                           .Width = c.Width,
                           .Height = 12,
                           .Channels = 3};
    const PreviewImage preview = ColourStretch::ToPreview(picture, c.LargestWidth);
    EXPECT_EQ(preview.Width, c.PreviewWidth);
    // The integer division recovers the block size, for instance 1001 / 333 = 3, which leaves 12 /
    // 3 = 4 rows.
    EXPECT_EQ(preview.Height, 12 / (c.Width / c.PreviewWidth));
    EXPECT_EQ(preview.Pixels[0], 10);
    // A preview pixel takes four bytes, and the fourth is a constant 255.
    EXPECT_EQ(preview.Pixels[3], 255);
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewBins,
                         ::testing::Values(BinCase{"SixAt1000", 6000, 1000, 1000}, BinCase{"SixAt1024", 6000, 1024, 1000},
                                           BinCase{"NarrowerNotBinned", 800, 1200, 800},
                                           BinCase{"UnevenBlock", 1001, 500, 333},
                                           // The full-resolution switch asks for the largest width there is.
                                           BinCase{"FullResolution", 200, std::numeric_limits<int>::max(), 200}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(ColourStretch, PreviewAveragesItsBlockAndStoresBlueFirst) {
    StretchedImage picture{.Pixels = {0, 0, 65535, 257 * 4, 0, 65535, 0, 0, 65535, 257 * 2, 0, 65535},
                           .Width = 2, .Height = 2, .Channels = 3};
    // A largest width of 1 turns the 2 by 2 picture into a single block, so the one output pixel
    // averages all four inputs.
    const PreviewImage preview = ColourStretch::ToPreview(picture, 1);
    ASSERT_EQ(preview.Pixels.size(), 4U);
    EXPECT_EQ(preview.Pixels[0], 255); // blue
    EXPECT_EQ(preview.Pixels[1], 0);
    EXPECT_EQ(preview.Pixels[2], 2); // red: (0 + 4 + 0 + 2) / 4 = 1.5, half to even
    EXPECT_EQ(preview.Pixels[3], 255);
}

TEST(ColourStretch, PreviewRefusesAGreyPicture) {
    // The sample count fits the size, so the channel count is what triggers the refusal.
    const StretchedImage grey{.Pixels = StretchedImage::Samples(4), .Width = 2, .Height = 2, .Channels = 1};
    EXPECT_THAT([&] { ColourStretch::ToPreview(grey, 10); },
                ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq("A color picture has three channels.")));
}

TEST(ColourStretch, RenderPutsTheSkyNearItsTargetUprightAndGrey) {
    const int width = 300;
    const int height = 200;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0, 2);
    std::vector<float> red(pixels);
    std::vector<float> green(pixels);
    std::vector<float> blue(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        red[i] = noise(random);
        green[i] = noise(random);
        blue[i] = noise(random);
    }
    // A bright red block in the first rows of the planes (bottom-up): the bottom rows of the picture.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            red[static_cast<std::size_t>(y) * width + x] = 2000;
        }
    }
    std::vector<std::uint8_t> mask(pixels, 1);
    const StretchedImage image = ColourStretch::Render(red, green, blue, mask, width, height, 1000, 1);
    ASSERT_EQ(image.Channels, 3);
    ASSERT_EQ(image.Pixels.size(), pixels * 3);
    double sum = 0;
    // Index of the first sample of the centre pixel. The loop covers 100 pixels to its left and
    // 100 from it onwards in the same row, clear of the red block.
    const std::size_t middle = (static_cast<std::size_t>(height / 2) * width + width / 2) * 3;
    for (int k = -300; k < 300; k += 3) {
        // The + 1 selects green, which the block never touched. A negative k wraps when converted
        // to std::size_t, and the addition wraps back to the intended index.
        sum += image.Pixels[middle + k + 1];
    }
    EXPECT_NEAR(sum / 200 / 65535, 0.14, 0.03);
    // The last picture row shows row 0 of the planes, so this comparison fails if the vertical
    // flip is lost.
    const std::size_t bottomLeft = static_cast<std::size_t>(height - 1) * width * 3;
    EXPECT_GT(image.Pixels[bottomLeft], image.Pixels[bottomLeft + 1] + 10000) << "the red block is at the bottom";
}

} // namespace
} // namespace halvorn
