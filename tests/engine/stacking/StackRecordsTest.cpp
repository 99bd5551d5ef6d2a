/*
 * Checks the plain records that carry a stacking run's options, progress and outcome for a frame:
 * their defaults, their equality and their text forms. The expected strings spell out the printed
 * fields in order, so a change to what a record prints has to be made here too. Where a record
 * holds a shared pointer or an exception, the tests settle whether a change is seen through it and
 * what counts as equal.
 */
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"
#include "stacking/processor/FrameStackerPrepared.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace halvorn {
namespace {

TEST(StackRecords, DefaultOptionsStackOnTheCardWithEveryCorrection) {
    const StackOptions options;
    EXPECT_TRUE(options.UseGpu);
    EXPECT_TRUE(options.RejectOutliers);
    EXPECT_TRUE(options.UseWeights);
    EXPECT_TRUE(options.Normalize);
    EXPECT_EQ(options.ReferenceIndex, 0);
    EXPECT_EQ(options.KappaLow, 2.5);
    EXPECT_EQ(options.KappaHigh, 2.2);
    EXPECT_EQ(options.PreviewSize, 2400);
    EXPECT_EQ(options.MinMatches, 12);
    EXPECT_EQ(options, StackOptions{});
    EXPECT_NE(options, StackOptions{.BilinearDebayer = true});
    EXPECT_TRUE(
        options.ToString().starts_with("StackOptions { CropCentre = none, FrameMasters = none, KappaLow = 2.5"));
    // In plain floating-point comparison NaN differs from itself. The options need an equality
    // that takes two NaN values as equal, or options with such an exposure would differ from their
    // own copy.
    EXPECT_EQ((StackOptions{.LightExposure = std::nan("")}), (StackOptions{.LightExposure = std::nan("")}));
}

TEST(StackRecords, TheFocusMovesWhileAStackReadsIt) {
    auto focus = std::make_shared<BuildUpFocus>(BuildUpFocus::Point{.X = -1, .Y = -1});
    // The options hold the shared pointer and not a copy of the point, so what is set later
    // through focus is seen through the options as well.
    const StackOptions options{.CropCentre = focus};
    std::thread mover([&] { focus->Set({.X = 120, .Y = 80}); });
    // Joining orders the write in the other thread before the reads below, so the expected point
    // is certain to be there.
    mover.join();
    EXPECT_EQ(options.CropCentre->Get(), (BuildUpFocus::Point{.X = 120, .Y = 80}));
    EXPECT_EQ(options.CropCentre->ToString(), "BuildUpFocus { X = 120, Y = 80 }");
    focus->Set({.X = -1, .Y = -1});
    EXPECT_EQ(focus->Get(), (BuildUpFocus::Point{.X = -1, .Y = -1}));
}

TEST(StackRecords, PreparedBecomesTheFrameInfo) {
    const RegistrationResult identity{.Transform = SimilarityTransform::Identity(), .Inliers = 40};
    const processor::Prepared used{.Path = "a.fits", .Registration = identity, .PlaneSky = {100}, .Weight = 0.8};
    const StackFrameInfo info = used.ToFrameInfo();
    EXPECT_TRUE(info.Used);
    EXPECT_EQ(info.Weight, 0.8);
    EXPECT_EQ(info.PlaneSky, std::vector<double>{100});

    processor::Prepared refused = used;
    // The reason is all that sets this copy apart: it keeps its registration and its weight of
    // 0.8, and still ToFrameInfo reports it as not used.
    refused.Reason = "too few stars";
    EXPECT_FALSE(refused.ToFrameInfo().Used);
    EXPECT_NE(refused, used);

    // This frame is unused and yet has no reason, so a missing Reason in a StackFrameInfo must not
    // be read as "used".
    const StackFrameInfo never = StackFrameInfo::NeverStarted("b.fits");
    EXPECT_FALSE(never.Used);
    EXPECT_EQ(never.Scale, 1);
    EXPECT_EQ(never.ToString(),
              "StackFrameInfo { Path = b.fits, Used = false, Reason = none, NotAligned = false, Registration = none, "
              "Sky = 0, Noise = 0, Weight = 1, Scale = 1, RejectedPixels = 0, PlaneSky = [] }");
}

TEST(StackRecords, TextForms) {
    EXPECT_EQ((StackProgress{.Phase = StackProgress::Pass::Rejecting, .Done = 3, .Total = 10}).ToString(),
              "StackProgress { Phase = Rejecting outliers, Done = 3, Total = 10, Skipped = 0 }");
    // No phase is set, so the text is that of the default phase; OnGpu adds the ending in
    // brackets.
    EXPECT_EQ((StackProgress{.OnGpu = true}).PhaseText(), "Calibrating and aligning (GPU)");
    EXPECT_EQ(processor::Loaded{}.ToString(),
              "Loaded { Planes = none, Luminance = none, Width = 0, Height = 0, Detect = none }");
    processor::Opening failed;
    failed.Error = std::make_exception_ptr(std::runtime_error("gone"));
    // The text tells that there is a failure but not which one: the message "gone" does not appear
    // in it.
    EXPECT_EQ(failed.ToString(),
              "Opening { Image = none, Width = 0, Height = 0, Mosaic = false, Kept = none, Error = failure }");
    // The failure compares as the same object: a copy is equal, the same words raised again are not.
    const processor::Opening copy = failed;
    EXPECT_EQ(copy, failed);
    processor::Opening again;
    again.Error = std::make_exception_ptr(std::runtime_error("gone"));
    EXPECT_NE(again, failed);
}

} // namespace
} // namespace halvorn
