/*
 * Runs the gradient review on a generated 2400 × 300 sky. Prepare takes the picture named "in" and
 * hands back a session that is not live and holds the picture at half size; Render then takes
 * explicit step options and returns a before and an after picture, which must differ. Without that
 * input, Prepare throws.
 */
#include "workflow/reviews/GradientReview.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GradientOptions.h"
#include "process/tools/OutsideTools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace halvorn {
namespace {

constexpr int Width = 2400;
constexpr int Height = 300;

// A sky with a strong left-to-right gradient and noise.
std::shared_ptr<WorkPicture> Tilted() {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(4);
    std::normal_distribution<float> noise(0.0f, 0.002f);
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            plane[static_cast<std::size_t>(y) * Width + x] = 0.1f + 0.1f * x / Width + noise(random);
        }
    }
    return WorkPicture::Of("tilted", {plane}, Width, Height, false);
}

class GradientReviewSession : public ::testing::Test {
protected:
    OutsideTools m_tools{{.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}}};
};

TEST_F(GradientReviewSession, FlattensTheReducedPictureWhenAsked) {
    const auto review = GradientReview::Prepare({{"in", Tilted()}}, m_tools, {});
    EXPECT_FALSE(review->Live());
    EXPECT_EQ(review->ReducedWidth(), 1200);
    // Both sides are halved, 2400 to 1200 and 300 to 150, so the shape of the picture is kept.
    EXPECT_EQ(review->ReducedHeight(), 150);
    EXPECT_EQ(review->Description(),
              "The whole picture at reduced size (1200 × 150), flattened with the settings when you ask. Compare the "
              "nebulosity before and after: if the gradient removal has eaten into it, switch the step off or "
              "soften it.");
    GradientOptions options;
    options.AutoSkipNebula = false;
    const ReviewPictures pictures = review->Render(StepOptions::Of(options, NumberCulture::Invariant()), {}, {});
    ASSERT_TRUE(pictures.After && pictures.Before);
    EXPECT_EQ(pictures.After->Width, 1200);
    // The pictures themselves are compared, not the pointers, which would differ even for equal
    // pictures.
    EXPECT_NE(*pictures.After, *pictures.Before);
}

TEST_F(GradientReviewSession, NeedsItsInput) {
    EXPECT_THROW(GradientReview::Prepare({}, m_tools, {}), InvalidOperation);
}

} // namespace
} // namespace halvorn
