#include "measure/StarProfile.h"

#include "pictures/FitsImage.h"
#include "support/StarMeasurePrinters.h"
#include "support/StarPrinters.h"

#include <cmath>
#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <vector>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr float Sky = 100;

FitsImage FlatPicture(int width, int height, float value) {
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
    return image;
}

void Set(FitsImage& image, int x, int y, float value) {
    image.Data[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) + static_cast<std::size_t>(x)] =
        value;
}

// A star the weighted shape pass kept (its WEllip is a number).
Star Weighted(double x, double y, double flux) {
    return Star{.X = x, .Y = y, .Flux = flux, .WEllip = 0.05};
}

// The grey level of the enlarged cut pixel (row, column), counted from the top of the picture.
int GreyAt(const StarProfileStack& stack, int factor, int row, int column) {
    const PreviewImage& picture = stack.Picture;
    const std::size_t at = (static_cast<std::size_t>(row * factor) * static_cast<std::size_t>(picture.Width) +
                            static_cast<std::size_t>(column * factor)) *
                           4;
    return picture.Pixels[at];
}

TEST(StarProfile, WithoutWeightedStarsGivesOneBlankPixel) {
    FitsImage image = FlatPicture(60, 60, Sky);
    Set(image, 30, 30, 1000);
    const std::vector<Star> unweighted{Star{.X = 30, .Y = 30, .Flux = 900}};
    const StarProfileStack stack = StarProfile::Stack(image, unweighted, 10, 5, 300);
    EXPECT_EQ(stack, (StarProfileStack{.Picture = {.Pixels = {0, 0, 0, 0}, .Width = 1, .Height = 1}, .Count = 0}));
    EXPECT_EQ(StarProfile::Stack(image, {}, 12, 14, 300).Count, 0);
}

TEST(StarProfile, DrawsTheStarWithTheHighestRowOnTop) {
    FitsImage image = FlatPicture(60, 60, Sky);
    Set(image, 30, 30, Sky + 1000); // the peak
    Set(image, 30, 33, Sky + 500);  // three rows higher in the picture: shown three rows above the peak
    Set(image, 32, 30, Sky + 250);  // two columns to the right
    const int factor = 2;
    const StarProfileStack stack = StarProfile::Stack(image, std::vector<Star>{Weighted(30.4, 29.6, 10)}, 5, factor, 1);
    EXPECT_EQ(stack.Count, 1);
    ASSERT_EQ(stack.Picture.Width, 22);
    ASSERT_EQ(stack.Picture.Height, 22);
    ASSERT_EQ(stack.Picture.Pixels.size(), 22u * 22u * 4u);
    // Levels are 255 x (share of the peak)^0.6: 0.5 gives 168, 0.25 gives 111.
    EXPECT_EQ(GreyAt(stack, factor, 5, 5), 255);
    EXPECT_EQ(GreyAt(stack, factor, 2, 5), 168);
    EXPECT_EQ(GreyAt(stack, factor, 5, 7), 111);
    EXPECT_EQ(GreyAt(stack, factor, 8, 5), 0);
    // Every cut pixel is a factor x factor block of grey, opaque pixels.
    const auto& pixels = stack.Picture.Pixels;
    for (int row = 0; row < 22; ++row) {
        for (int column = 0; column < 22; ++column) {
            const std::size_t at = static_cast<std::size_t>(row * 22 + column) * 4;
            const int grey = GreyAt(stack, factor, row / factor, column / factor);
            EXPECT_EQ(pixels[at], grey);
            EXPECT_EQ(pixels[at + 1], grey);
            EXPECT_EQ(pixels[at + 2], grey);
            EXPECT_EQ(pixels[at + 3], 255);
        }
    }
}

TEST(StarProfile, StacksTheBrightestWeightedStarsThatFitInside) {
    FitsImage image = FlatPicture(300, 40, Sky);
    std::vector<Star> stars;
    for (int i = 0; i < 5; ++i) {
        const int x = 20 + 50 * i;
        Set(image, x, 20, Sky + 1000);
        stars.push_back(Weighted(x, 20, 100 - i));
    }
    Set(image, 17, 20, Sky + 800);                          // a mark beside the brightest star only
    stars.push_back(Weighted(3, 20, 1000));                 // brightest of all, but its cut would leave the picture
    stars.push_back(Star{.X = 270, .Y = 20, .Flux = 2000}); // not weighted
    // The mark shows only when the star that carries it is among the chosen.
    const StarProfileStack firstTwo = StarProfile::Stack(image, stars, 5, 1, 3);
    EXPECT_EQ(firstTwo.Count, 2);
    EXPECT_GT(GreyAt(firstTwo, 1, 5, 2), 0);
    std::vector<Star> withoutMarked = stars;
    withoutMarked[0].Flux = 1; // now the faintest
    const StarProfileStack others = StarProfile::Stack(image, withoutMarked, 5, 1, 3);
    EXPECT_EQ(others.Count, 2);
    EXPECT_EQ(GreyAt(others, 1, 5, 2), 0);
    EXPECT_EQ(StarProfile::Stack(image, stars, 5, 1, 300).Count, 5);
    // A cut holding a sample that is not a number is left out; so is one with nothing above its median.
    Set(image, 72, 22, std::numeric_limits<float>::quiet_NaN());
    stars.push_back(Weighted(145, 30, 5)); // flat sky
    EXPECT_EQ(StarProfile::Stack(image, stars, 5, 1, 300).Count, 4);
}

TEST(StarProfile, MakesThePictureSizesTheFrameListAndPreviewUse) {
    FitsImage image = FlatPicture(80, 80, Sky);
    Set(image, 40, 40, Sky + 1000);
    const std::vector<Star> stars{Weighted(40, 40, 10)};
    const StarProfileStack thumbnail = StarProfile::Stack(image, stars, 10, 5, 300);
    EXPECT_EQ(thumbnail.Picture.Width, 105);
    EXPECT_EQ(thumbnail.Picture.Height, 105);
    const StarProfileStack preview = StarProfile::Stack(image, stars, 12, 14, 300);
    EXPECT_EQ(preview.Picture.Width, 350);
    EXPECT_EQ(preview.Picture.Height, 350);
    EXPECT_EQ(preview.Picture.Pixels.size(), 350u * 350u * 4u);
}

TEST(StarProfile, RefusesBadSizes) {
    const FitsImage image = FlatPicture(20, 20, Sky);
    const std::string message =
        "A star profile needs a half size and a star count of 0 or more and a factor of 1 or more";
    EXPECT_THAT([&] { StarProfile::Stack(image, {}, -1, 5, 300); },
                ThrowsMessage<std::invalid_argument>(StrEq(message)));
    EXPECT_THAT([&] { StarProfile::Stack(image, {}, 10, 0, 300); },
                ThrowsMessage<std::invalid_argument>(StrEq(message)));
    EXPECT_THAT([&] { StarProfile::Stack(image, {}, 10, 5, -1); },
                ThrowsMessage<std::invalid_argument>(StrEq(message)));
    EXPECT_THAT(
        [&] { StarProfile::Stack(image, {}, 1000000, 1000, 1); },
        ThrowsMessage<std::invalid_argument>(StrEq("A star profile picture of 2000001000 pixels square is too large")));
}

} // namespace
} // namespace halvorn
