/*
 * Tests the helpers that the reviews share, then runs a ToolReview from end to end. The helpers
 * reduce a picture by whole blocks, choose the middle window for a tool, carry one display curve
 * from the before picture to the after picture, and guard against two renders at once. For the
 * tool review a fake program stands in for RC-Astro: it is steered by environment variables, logs
 * its arguments and hands its input back, so the test can check both what was passed and what was
 * drawn.
 */
#include "workflow/reviews/Reviews.h"
#include "workflow/reviews/ToolReview.h"

#include "common/OperationErrors.h"
#include "process/tools/OutsideTools.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;

// A picture width and the whole-number factor by which it must be reduced.
struct FactorCase {
    int Width;
    int Factor;
    friend void PrintTo(const FactorCase& c, std::ostream* out) { *out << c.Width << " -> " << c.Factor; }
};

class ReviewsReduction : public ::testing::TestWithParam<FactorCase> {};

TEST_P(ReviewsReduction, FactorKeepsTheReducedPictureWithinTwelveHundredPixels) {
    EXPECT_EQ(Reviews::ReductionFactor(GetParam().Width), GetParam().Factor);
}

// The factor is the width divided by 1200, rounded up: 1200 stays at 1, 1201 already needs 2, and
// 6000 gives exactly 5. The pairs 1200/1201 and 2400/2401 hold both sides of a step.
INSTANTIATE_TEST_SUITE_P(Widths, ReviewsReduction,
                         ::testing::Values(FactorCase{1, 1}, FactorCase{1200, 1}, FactorCase{1201, 2},
                                           FactorCase{2400, 2}, FactorCase{2401, 3}, FactorCase{6000, 5}),
                         [](const auto& info) { return "Width" + std::to_string(info.param.Width); });

TEST(Reviews, ReducingAveragesTheSamplesWithDataAndDropsTheLeftovers) {
    // 5 x 5: rows from the bottom; the top-left 2 x 2 block of the reduced grid holds only empty samples.
    std::vector<float> plane(25);
    // Sample i holds i + 1, so the value tells where it came from: the one at column 2, row 1 is
    // index 7 and holds 8.
    for (int i = 0; i < 25; ++i) {
        plane[i] = static_cast<float>(i + 1);
    }
    plane[0] = 0.0f;                                 // a block with one empty sample averages the other three
    plane[2 * 5 + 0] = std::nanf("");                // the block at (0, 1): all empty or not a number
    plane[2 * 5 + 1] = 0.0f;
    plane[3 * 5 + 0] = 0.0f;
    // Infinity counts as no data, just like zero and NaN; averaged in, it would make the whole
    // block infinite.
    plane[3 * 5 + 1] = std::numeric_limits<float>::infinity();
    const Reviews::Reduced reduced = Reviews::Reduce(plane, 5, 5, 2);
    // 5 / 2 leaves 2 whole blocks a side; the fifth column and the fifth row fill no block and are
    // dropped.
    EXPECT_EQ(reduced.Width, 2);
    EXPECT_EQ(reduced.Height, 2);
    // Block by block from index 0: (2 + 6 + 7) / 3 = 5, then (3 + 4 + 8 + 9) / 4 = 6, then 0 for
    // the block without data, then (13 + 14 + 18 + 19) / 4 = 16. Dividing the first block by 4
    // would darken it to 3.75.
    EXPECT_THAT(reduced.Plane, ::testing::ElementsAre((2.0f + 6.0f + 7.0f) / 3.0f, (3.0f + 4.0f + 8.0f + 9.0f) / 4.0f,
                                                      0.0f, (13.0f + 14.0f + 18.0f + 19.0f) / 4.0f));
}

// The window is at most 768 pixels a side and is centred on each axis by itself. For a height of
// 4000 it starts at (4000 - 768) / 2 = 1616. For 801 the half of 33 is rounded down to 16. A side
// shorter than 768 is taken whole, from 0.
TEST(Reviews, TheToolWindowIsTheMiddleOfThePicture) {
    EXPECT_EQ(Reviews::ToolWindow(600, 4000), (Reviews::Window{.X = 0, .Y = 1616, .Width = 600, .Height = 768}));
    EXPECT_EQ(Reviews::ToolWindow(1000, 801), (Reviews::Window{.X = 116, .Y = 16, .Width = 768, .Height = 768}));
    EXPECT_EQ(Reviews::ToolWindow(100, 50), (Reviews::Window{.X = 0, .Y = 0, .Width = 100, .Height = 50}));
}

TEST(Reviews, TheReducedDescriptionNamesTheSize) {
    EXPECT_EQ(Reviews::ReducedDescription(1200, 800), "The whole picture at reduced size (1200 × 800).");
}

TEST(Reviews, BothPicturesOfAReviewShareOneCurve) {
    std::vector<std::vector<float>> planes(1, std::vector<float>(80 * 60));
    for (std::size_t i = 0; i < planes[0].size(); ++i) {
        planes[0][i] = 0.1f + 0.001f * static_cast<float>(i % 17);
    }
    // One bright sample far above the rest, which lie between 0.1 and 0.116.
    planes[0][100] = 0.9f;
    // The curve is worked out from the before picture and then handed to Picture, which must use
    // it as given and not fit a new one. Otherwise before and after would be stretched differently
    // and could not be compared by eye.
    const Stretch::Curve curve = Reviews::BeforeCurve(planes, 80, 60);
    const Reviews::Rendered fitted = Reviews::Picture(planes, 80, 60, std::nullopt);
    const Reviews::Rendered given = Reviews::Picture(planes, 80, 60, curve);
    EXPECT_EQ(given.Curve.Maximum, curve.Maximum);
    EXPECT_EQ(fitted.Picture.Width, 80);
    EXPECT_EQ(given.Picture.Height, 60);
}

// A 600 x 4000 picture with a ramp, and a stand-in RC-Astro that hands the picture back.
class ToolReviewSession : public ::testing::Test {
protected:
    // Every place to search is left empty, so the custom path set in the body is what leads to the
    // fake program and not an installation on the machine running the tests.
    ToolReviewSession() : m_tools({.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}}) {
        m_tools.SetRcAstroCustomPath(testing::WriteFakeProgram(m_folder / "bin" / "rc-astro", testing::FakeRcAstro).string());
        // TMPDIR already names this folder, but nothing has made it yet.
        fs::create_directories(m_temp);
        std::vector<float> plane(600 * 4000);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            // A ramp across each row, from 0.1 at the left to about 0.16 at the right.
            plane[i] = 0.1f + 0.0001f * static_cast<float>(i % 600);
        }
        plane[7] = 2.5f; // the peak lies outside the window
        m_inputs["in"] = WorkPicture::Of("M 8", {plane}, 600, 4000, false);
    }

    // Declared first because the paths and variables below are built from it. Members are
    // destroyed in reverse order, so the folder also outlives them.
    testing::TempDir m_folder;
    fs::path m_temp = m_folder / "tmp";
    ScopedVariable m_tmpdir{"TMPDIR", m_temp.string()};
    ScopedVariable m_log{"FAKE_LOG", (m_folder / "arguments.txt").string()};
    ScopedVariable m_seen{"FAKE_SEEN", (m_folder / "seen.fits").string()};
    ScopedVariable m_mode{"FAKE_MODE", "copy"};
    OutsideTools m_tools;
    PictureMap m_inputs;
};

TEST_F(ToolReviewSession, RunsTheToolOnTheMiddleWindowWithTheWholePicturesPeak) {
    auto review = ToolReview::Prepare(
        m_inputs, "bxt", [](const StepOptions&) { return std::vector<std::string>{"--sharpen", "0.5"}; }, m_tools,
        {});
    EXPECT_FALSE(review->Live());
    // A tool review is not live and reports a full width of 0; it works on its window and renders
    // on request.
    EXPECT_EQ(review->FullWidth(), 0);
    EXPECT_EQ(review->Window(), (Reviews::Window{.X = 0, .Y = 1616, .Width = 600, .Height = 768}));
    // The window holds nothing above about 0.16. A peak of 2.5 therefore shows that it was
    // measured on the whole plane, whose bright sample sits in row 0, far above the window's first
    // row 1616.
    EXPECT_DOUBLE_EQ(review->Peak(), 2.5f);
    EXPECT_EQ(review->Description(), "The middle of the picture at full size (600 × 768), run when you ask.");
    const ReviewPictures pictures = review->Render({}, {}, {});
    // Both pictures may be absent, so they are checked before anything is read through them.
    ASSERT_TRUE(pictures.After && pictures.Before);
    EXPECT_EQ(pictures.After->Width, 600);
    EXPECT_EQ(pictures.After->Height, 768);
    // The stand-in hands the window back as it got it: the same curve draws the same picture.
    EXPECT_EQ(*pictures.After, *pictures.Before);
    std::ifstream log(m_folder / "arguments.txt");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The fake program logs one argument per line, so this finds the option directly followed by
    // its value.
    EXPECT_THAT(logged, ::testing::HasSubstr("--sharpen\n0.5\n"));
}

// The map has no "in" entry, and Prepare must throw at once instead of leaving it to Render.
TEST_F(ToolReviewSession, AReviewWithoutItsInputIsRefused) {
    EXPECT_THROW(ToolReview::Prepare({}, "bxt", [](const StepOptions&) { return std::vector<std::string>{}; },
                                     m_tools, {}),
                 InvalidOperation);
}

TEST(ReviewsOneRenderAtATime, RefusesASecondRenderUntilTheFirstEnds) {
    std::atomic<bool> rendering = false;
    {
        const Reviews::OneRenderAtATime first(rendering, "Still drawing.");
        // The second guard throws in its constructor, so its destructor never runs and cannot
        // clear the flag held by the first.
        EXPECT_THAT([&] { Reviews::OneRenderAtATime second(rendering, "Still drawing."); },
                    ::testing::ThrowsMessage<InvalidOperation>(::testing::StrEq("Still drawing.")));
        // The refused render does not free the session the first one still holds.
        EXPECT_TRUE(rendering);
    }
    // Leaving the block destroyed the first guard, and that frees the flag for the next render.
    EXPECT_FALSE(rendering);
    EXPECT_NO_THROW(Reviews::OneRenderAtATime again(rendering, "Still drawing."));
}

} // namespace
} // namespace halvorn
