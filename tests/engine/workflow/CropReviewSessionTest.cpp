/*
 * Checks the session behind the crop review: the crop it suggests, the previews and windows it
 * renders, and how Prepare fails. The pictures are synthetic skies with borders of zeros, so the
 * expected crop can be worked out by calling the same bounds search directly. Prepare takes named
 * inputs, of which "in" is required and the others can narrow the suggestion.
 */
#include "workflow/reviews/CropReviewSession.h"

#include "common/OperationErrors.h"
#include "edit/CropOptions.h"
#include "edit/EditLayer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace halvorn {
namespace {

constexpr int Width = 320;
constexpr int Height = 240;

// A noisy sky with empty stacking borders: `left` columns on the left and `bottom` rows at the bottom.
std::shared_ptr<WorkPicture> Bordered(int width, int height, int left, int bottom) {
    // The seed follows from the border widths, so a picture is the same on every run. At 0.2 with
    // a spread of 0.01 the noise stays far from 0, and the border alone reads as empty.
    std::mt19937 random(static_cast<unsigned>(left * 31 + bottom));
    std::normal_distribution<float> noise(0.2f, 0.01f);
    std::vector<float> plane(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            plane[static_cast<std::size_t>(y) * width + x] = x < left || y < bottom ? 0.0f : noise(random);
        }
    }
    return WorkPicture::Of("p", {plane}, width, height, false);
}

AutoCropBounds BoundsOf(const std::shared_ptr<WorkPicture>& picture) {
    return EditLayer::FindAutoCropBounds(picture->GetPlanes(), picture->Width(), picture->Height());
}

TEST(CropReviewSession, OtherInputsOfTheSameSizeNarrowTheSuggestedCrop) {
    const auto in = Bordered(Width, Height, 30, 0);
    const auto sameSize = Bordered(Width, Height, 0, 90);
    // Half the width, so its bounds do not apply to the main input. Its 100 empty rows would show
    // in the crop if it were counted.
    const auto otherSize = Bordered(Width / 2, Height, 0, 100);
    const auto alone = CropReviewSession::Prepare({{"in", in}, {"stars", otherSize}}, {});
    EXPECT_EQ(alone->AutoCrop(), BoundsOf(in));
    const auto narrowed = CropReviewSession::Prepare({{"in", in}, {"stars", sameSize}}, {});
    const AutoCropBounds expected = CropOptions::IntersectBounds(BoundsOf(in), BoundsOf(sameSize), Width, Height);
    EXPECT_EQ(narrowed->AutoCrop(), expected);
    // Makes sure the 90 empty rows really changed something; otherwise the check above could pass
    // with the second input ignored.
    EXPECT_NE(narrowed->AutoCrop(), alone->AutoCrop());
}

TEST(CropReviewSession, ShowsOnePreviewOnBothSidesAndFullSizeWindows) {
    const auto session = CropReviewSession::Prepare({{"in", Bordered(Width, Height, 10, 10)}}, {});
    EXPECT_TRUE(session->Live());
    EXPECT_FALSE(session->HasBackground());
    EXPECT_EQ(session->FullWidth(), Width);
    EXPECT_EQ(session->FullHeight(), Height);
    EXPECT_EQ(session->Description(), "Drag the handles, inside the box, or the top rotation handle to frame the "
                                      "stack. Scroll to zoom, double-click for 1:1.");
    const ReviewPictures pictures = session->Render({}, {}, {});
    ASSERT_TRUE(pictures.After);
    EXPECT_EQ(pictures.After, pictures.Before);
    EXPECT_EQ(pictures.After->Width, Width);
    // The last two numbers are the size of the window, which comes back as asked.
    const std::optional<PreviewImage> window = session->RenderWindow({}, false, 40, 30, 64, 48, {});
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->Width, 64);
    EXPECT_EQ(window->Height, 48);
}

TEST(CropReviewSession, NeedsItsInputAndStopsWhenAsked) {
    EXPECT_THROW(CropReviewSession::Prepare({}, {}), InvalidOperation);
    std::stop_source stop;
    stop.request_stop();
    // The input is valid here, so the exception can come from the stop alone and not from a
    // missing picture.
    EXPECT_THROW(CropReviewSession::Prepare({{"in", Bordered(Width, Height, 0, 0)}}, stop.get_token()), Cancelled);
}

} // namespace
} // namespace halvorn
