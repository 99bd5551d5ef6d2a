/*
 * Checks the preview of the star stretch step, with and without a sky behind the stars. Synthetic
 * star and sky pictures go into StarStretchReview::Prepare under the keys "in" and "sky", and the
 * tests then read single pixels of the rendered before and after pictures. The probes are a star's
 * centre, which must be bright or black, and a corner far from the stars, which shows the
 * background alone.
 */
#include "workflow/reviews/StarStretchReview.h"

#include "common/OperationErrors.h"
#include "edit/StarStretchOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace halvorn {
namespace {

constexpr int Width = 160;
constexpr int Height = 120;
constexpr int StarX = 80;
constexpr int StarY = 60;

// Three planes of stars on a zero background.
std::shared_ptr<WorkPicture> Stars() {
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height, 0.0f);
    // Each star is a Gaussian with a peak of 0.6, falling to about 0.22 two pixels out. At the
    // corner the tests probe, the tails are too small for a float and become exactly 0, which is
    // why black can be compared with equality.
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            for (const auto& [cx, cy] : {std::pair{StarX, StarY}, std::pair{30, 20}, std::pair{130, 90}}) {
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                plane[static_cast<std::size_t>(y) * Width + x] += static_cast<float>(0.6 * std::exp(-r2 / 4.0));
            }
        }
    }
    return WorkPicture::Of("stars", {plane, plane, plane}, Width, Height, true);
}

std::shared_ptr<WorkPicture> Sky() {
    // The fixed seed gives the same sky on each run. At 0.2 with a deviation of 0.01 the values
    // stay well above 0, so the corner cannot be black by chance.
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0.2f, 0.01f);
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    for (float& value : plane) {
        value = noise(random);
    }
    return WorkPicture::Of("sky", {plane, plane, plane}, Width, Height, false);
}

// The brightest channel of a pixel counted from the top row of the picture.
int Brightness(const PreviewImage& picture, int x, int yFromTop) {
    // A pixel takes four values, and the fourth is left out so that it cannot make a black pixel
    // look bright. In a picture 160 wide, x 80 and row 59 start at (59 * 160 + 80) * 4 = 38080.
    const std::size_t at = (static_cast<std::size_t>(yFromTop) * picture.Width + x) * 4;
    return std::max({picture.Pixels[at], picture.Pixels[at + 1], picture.Pixels[at + 2]});
}

TEST(StarStretchReview, WithoutASkyTheStarsShineOnBlack) {
    const auto review = StarStretchReview::Prepare({{"in", Stars()}}, {});
    EXPECT_TRUE(review->Live());
    // True although no sky was given: the black behind the stars counts as a background.
    EXPECT_TRUE(review->HasBackground());
    EXPECT_EQ(review->FullWidth(), Width);
    EXPECT_EQ(review->FullHeight(), Height);
    EXPECT_EQ(review->Description(), "Full size where you zoom in. Show before: without the stars.");
    const ReviewPictures pictures = review->Render({}, {}, {});
    ASSERT_TRUE(pictures.After && pictures.Before);
    // Plane rows run from the bottom and preview rows from the top, so plane row 60 of 120 is
    // preview row 120 - 1 - 60 = 59.
    EXPECT_EQ(Brightness(*pictures.Before, StarX, Height - 1 - StarY), 0);
    EXPECT_GT(Brightness(*pictures.After, StarX, Height - 1 - StarY), 100);
    EXPECT_EQ(Brightness(*pictures.After, 5, 5), 0);
}

TEST(StarStretchReview, TheBackgroundSwitchShowsTheStarsAlone) {
    const auto review = StarStretchReview::Prepare({{"in", Stars()}, {"sky", Sky()}}, {});
    const StepOptions settings = StepOptions::Of(StarStretchOptions{.Brightness = 0.15,
                                                                    .Saturation = 1.2,
                                                                    .Tightness = 0,
                                                                    .ColorKeep = 0.65,
                                                                    .CoreSoftness = 0.65,
                                                                    .Strength = 1.0,
                                                                    .HaloMagenta = 0});
    const ReviewPictures withSky = review->Render(settings, {}, {});
    EXPECT_GT(Brightness(*withSky.After, 5, 5), 0);
    // The settings stay the same for both renders, so the switch alone turns the corner black.
    review->ShowBackground = false;
    const ReviewPictures alone = review->Render(settings, {}, {});
    EXPECT_EQ(Brightness(*alone.After, 5, 5), 0);
    EXPECT_GT(Brightness(*alone.After, StarX, Height - 1 - StarY), 100);
}

TEST(StarStretchReview, WindowsShowTheFullPictureBeforeOrAfter) {
    const auto review = StarStretchReview::Prepare({{"in", Stars()}}, {});
    // The window starts at column 72 and row 52, so its pixel (8, 8) is column 80, row 60 of the
    // full picture. That is one row below the peak, where the star still has 0.6 * exp(-1/4),
    // about 0.47.
    const auto after = review->RenderWindow({}, false, StarX - 8, Height - StarY - 8, 16, 16, {});
    const auto before = review->RenderWindow({}, true, StarX - 8, Height - StarY - 8, 16, 16, {});
    ASSERT_TRUE(after && before);
    EXPECT_EQ(after->Width, 16);
    EXPECT_GT(Brightness(*after, 8, 8), 100);
    EXPECT_EQ(Brightness(*before, 8, 8), 0);
    // The stars are shown again after a before window.
    EXPECT_GT(Brightness(*review->Render({}, {}, {}).After, StarX, Height - 1 - StarY), 100);
}

TEST(StarStretchReview, NeedsItsStars) {
    EXPECT_THROW(StarStretchReview::Prepare({{"sky", Sky()}}, {}), InvalidOperation);
}

} // namespace
} // namespace halvorn
