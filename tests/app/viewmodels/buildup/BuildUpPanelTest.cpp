/*
 * Plays a stacking run into BuildUpPanel and checks what it shows, with BuildUpTexts and
 * BuildUpPreviewBudget tested on their own. A panel test calls Begin, feeds steps and rejections
 * by hand, and where the run ends clears m_stacking and calls Finish. Drawing and crop re-making
 * are queued on ManualServices, so their results are read after Settle, while counts, the focus
 * and the marker can be read at once. The expected literals rest on a stack of 64 x 48 and a crop
 * side of 8.
 */
#include "viewmodels/buildup/BuildUpPanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "stackrecords/StackProgress.h"
#include "support/BuildUpSteps.h"
#include "viewmodels/buildup/BuildUpPreviewBudget.h"
#include "viewmodels/buildup/BuildUpTexts.h"
#include "viewmodels/buildup/RejectionOverlay.h"
#include "viewmodels/common/AsyncRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace halvorn::app {
namespace {

constexpr int SensorWidth = testing::BuildUpSteps::StackWidth;
constexpr int SensorHeight = testing::BuildUpSteps::StackHeight;
constexpr int CropSide = testing::BuildUpSteps::CropSide;

// The default corner centres the crop on the stack: 64 / 2 - 8 / 2 = 28 and 48 / 2 - 8 / 2 = 20.
// Another corner stands for an engine that has taken up a moved focus.
BuildUpStep Step(int added, int total, bool final = false, int stars = 100, int cropX = 28, int cropY = 20) {
    return testing::BuildUpSteps::Step(added, total, final, stars, cropX, cropY);
}

// The first of two frames checked in the second pass, over 16 x 12 cells of 4 x 4 values, with an empty crop.
BuildUpRejection Rejection(std::shared_ptr<const std::vector<int>> map, int rejected) {
    // The cells cover the 64 x 48 stack exactly, 3072 values in all. The rejected total is passed
    // apart from the map, so the two need not agree.
    return BuildUpRejection{.Done = 1,
                            .Total = 2,
                            .FramePath = "/night/light_1.fits",
                            .Rejected = rejected,
                            .Width = 16,
                            .Height = 12,
                            .Bin = 4,
                            .Map = std::move(map),
                            .CropX = 28,
                            .CropY = 20,
                            .CropWidth = CropSide,
                            .CropHeight = CropSide,
                            .CropMap = std::make_shared<const std::vector<std::uint8_t>>(CropSide * CropSide, 0)};
}

class BuildUpPanelTest : public ::testing::Test {
protected:
    // Runs the panel's drawing and re-making to their end.
    void Settle() {
        // A posted result may queue more background work, so one pass over both queues is not
        // enough. Ten rounds is a fixed limit, not a wait for empty queues.
        for (int round = 0; round < 10; ++round) {
            m_services.RunBackground();
            m_services.RunPosted();
        }
    }

    // The order of these members matters: the runner is built from the services, and the panel
    // from the runner, the night setting and callbacks into the two plain members. Being last, the
    // panel is destroyed first.
    testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    // The panel reads this through a callback that returns a copy, so neither Begin nor Finish can
    // change it. Tests clear it themselves before Finish.
    bool m_stacking = true;
    QImage m_stackPicture;
    BuildUpPanel m_panel{{.Runner = m_runner,
                          .Night = m_night,
                          .IsStacking = [this] { return m_stacking; },
                          .StackPicture = [this] { return m_stackPicture; }}};
};

struct DurationCase {
    double Seconds;
    const char* Text;
};

TEST(BuildUpTexts, DurationsTakeSecondsMinutesOrHours) {
    // The unit is chosen before rounding: 89.6 stays in seconds although it prints as 90, while 90
    // is 1.5 minutes and rounds up to 2. Likewise 3599 prints as 60 min, and hours start at 3600.
    const DurationCase cases[] = {{0, "0 s"},           {89.6, "90 s"},         {90, "2 min"},
                                  {3599, "60 min"},      {3600, "1 h 00 min"},   {5400, "1 h 30 min"},
                                  {7265, "2 h 01 min"}};
    for (const DurationCase& c : cases) {
        EXPECT_EQ(BuildUpTexts::Duration(c.Seconds).toStdString(), c.Text) << c.Seconds;
    }
}

struct GainCase {
    int Stars;
    int First;
    int Index;
    const char* Text;
};

TEST(BuildUpTexts, StarsGainOnlyFromTheSecondCountedStep) {
    // The gain is (Stars - First) / First in whole per cent, so 140 against 100 gives +40%. The
    // first step, an unmeasured count of -1 and a first count of 0 or less all give the bare
    // label.
    const GainCase cases[] = {{140, 100, 0, "stars"},        {-1, 100, 3, "stars"},        {140, 0, 3, "stars"},
                              {140, -1, 3, "stars"},         {140, 100, 3, "stars  ·  +40%"},
                              {80, 100, 1, "stars  ·  -20%"}, {100, 100, 2, "stars  ·  0%"}};
    for (const GainCase& c : cases) {
        EXPECT_EQ(BuildUpTexts::StarsGain(c.Stars, c.First, c.Index).toStdString(), c.Text) << c.Stars;
    }
}

TEST(BuildUpTexts, StepWordsAndPassLine) {
    EXPECT_EQ(BuildUpTexts::DescribeStep(Step(3, 20)), QStringLiteral("Frame 3 / 20"));
    EXPECT_EQ(BuildUpTexts::DescribeStep(Step(20, 20, true)),
              QStringLiteral("Finished  ·  20 frames, outliers left out"));
    EXPECT_EQ(BuildUpTexts::StackLabel(Step(1, 20)), QStringLiteral("1 frame"));
    EXPECT_EQ(BuildUpTexts::StackLabel(Step(3, 20)), QStringLiteral("3 frames"));
    EXPECT_EQ(BuildUpTexts::StackLabel(Step(20, 20, true)), QStringLiteral("stack of 20"));
    BuildUpStep four = Step(4, 20);
    four.Noise = 20;
    four.IdealNoise = 19.5;
    EXPECT_EQ(BuildUpTexts::Cleaner(four), QStringLiteral("2.0×"));
    EXPECT_EQ(BuildUpTexts::CleanerTip(four),
              QStringLiteral("Noise 20.0 ADU, against 40.0 in one frame - 2.0x less. The best these frames could give, "
                             "by their weights: 19.5."));
    four.Final = true;
    EXPECT_EQ(BuildUpTexts::CleanerTip(four), QStringLiteral("Noise 20.0 ADU, against 40.0 in one frame - 2.0x less. "));
    BuildUpStep unmeasured = Step(1, 20, false, -1);
    unmeasured.Exposure = 0;
    EXPECT_EQ(BuildUpTexts::Stars(unmeasured), QStringLiteral("-"));
    EXPECT_EQ(BuildUpTexts::Exposure(unmeasured), QStringLiteral("-"));
    EXPECT_EQ(BuildUpTexts::PassLine({}, QStringLiteral("0.10 % left out")), QString());
    EXPECT_EQ(BuildUpTexts::PassLine(QStringLiteral("Second pass  ·  3 / 20"), {}), QStringLiteral("Second pass  ·  3 / 20"));
    EXPECT_EQ(BuildUpTexts::PassLine(QStringLiteral("Second pass  ·  3 / 20"), QStringLiteral("0.10 % left out")),
              QStringLiteral("Second pass  ·  3 / 20  ·  0.10 % left out"));
    // The text names the frame in hand, so 1 is added to the frames done and the sum is held at
    // the total: 19 gives 20, and so does 25. A left-out count of 0 is not mentioned.
    EXPECT_EQ(BuildUpTexts::PassProgress(false, 19, 20, 2), QStringLiteral("Aligning  ·  20 / 20  ·  2 left out"));
    EXPECT_EQ(BuildUpTexts::PassProgress(true, 25, 20, 0), QStringLiteral("Second pass  ·  20 / 20"));
}

struct FocusCase {
    int X;
    int Y;
    int X0;
    int Y0;
};

TEST(BuildUpTexts, TheFocusRectStaysOnTheStack) {
    // The point becomes the middle of the crop, so 10, 30 less half a side starts at 6, 26. The
    // corner is held within 0..56 across and 0..40 down. A negative value means the middle on that
    // axis alone: 1000, -1 gives 56, 20.
    const FocusCase cases[] = {{-1, -1, 28, 20}, {0, 0, 0, 0}, {63, 47, 56, 40}, {10, 30, 6, 26}, {1000, -1, 56, 20}};
    for (const FocusCase& c : cases) {
        const StackResult::Region rect = BuildUpTexts::FocusRect(Step(1, 2), c.X, c.Y);
        EXPECT_EQ(rect, (StackResult::Region{.X = c.X0, .Y = c.Y0, .Width = CropSide, .Height = CropSide})) << c.X;
    }
}

TEST_F(BuildUpPanelTest, EveryStepIsShownAsItArrivesAndChartsFollow) {
    m_panel.Begin();
    EXPECT_TRUE(m_panel.BuildUpVisible());
    EXPECT_EQ(m_panel.BuildUpText(), QStringLiteral("Preparing the first frame…"));
    EXPECT_TRUE(m_panel.BuildUpStars().isEmpty()); // the figure tiles wait for the first count
    m_panel.OnBuildUpStep(Step(1, 3, false, 100));
    m_panel.OnBuildUpStep(Step(2, 3, false, 130));
    Settle();
    EXPECT_EQ(m_panel.BuildUpCount(), 2);
    // The slider position counts from 1 and BuildUpCurrent from 0, so the second step is 2.0 here
    // and 1 below.
    EXPECT_EQ(m_panel.BuildUpIndex(), 2.0);
    EXPECT_EQ(m_panel.BuildUpCurrent(), 1);
    EXPECT_EQ(m_panel.BuildUpText(), QStringLiteral("Frame 2 / 3"));
    EXPECT_EQ(m_panel.BuildUpStarsGain(), QStringLiteral("stars  ·  +30%"));
    EXPECT_EQ(m_panel.BuildUpExposure(), QStringLiteral("60 s"));
    EXPECT_FALSE(m_panel.BuildUpCrop().isNull());
    EXPECT_EQ(m_panel.BuildUpCrop().size(), QSize(CropSide, CropSide));
    EXPECT_EQ(m_panel.Picture().size(), QSize(16, 12));
    m_panel.OnBuildUpStep(Step(3, 3, true, 150));
    Settle();
    ASSERT_EQ(m_panel.BuildUpPoints().size(), 3);
    EXPECT_TRUE(m_panel.BuildUpPoints().back().toMap().value("Final").toBool());
    EXPECT_EQ(m_panel.BuildUpDrift().size(), 2); // the final step has no drift of its own
    EXPECT_DOUBLE_EQ(m_panel.BuildUpDrift().front().toMap().value("X").toDouble(), 0.5);
    const QVariantMap marker = m_panel.CropMarkerMap();
    // The marker is in fractions of the stack. The crop spans 28..36 across and 20..28 down, so 28
    // is its left edge here and its bottom edge below.
    EXPECT_DOUBLE_EQ(marker.value("U0").toDouble(), 28.0 / SensorWidth);
    EXPECT_DOUBLE_EQ(marker.value("V1").toDouble(), 28.0 / SensorHeight);
}

TEST_F(BuildUpPanelTest, TheReplaySliderWorksOnlyAfterTheRun) {
    m_panel.Begin();
    for (int i = 1; i <= 3; ++i) {
        m_panel.OnBuildUpStep(Step(i, 4));
    }
    Settle();
    m_panel.SetBuildUpIndex(1);
    Settle();
    EXPECT_EQ(m_panel.ShownIndex(), 2); // ignored while stacking
    // The finished stack is a step of its own with Added still 3, so the panel now holds four
    // steps and its texts name 3 frames although 4 were planned.
    m_panel.OnBuildUpStep(Step(3, 4, true));
    m_stacking = false;
    m_panel.Finish({});
    Settle();
    EXPECT_EQ(m_panel.BuildUpText(), QStringLiteral("Finished  ·  3 frames, outliers left out"));
    EXPECT_EQ(m_panel.BuildUpStackLabel(), QStringLiteral("stack of 3"));
    // A position between two steps goes to the nearest: 1.4 rounds to 1, which is index 0, the
    // step without a gain.
    m_panel.SetBuildUpIndex(1.4);
    Settle();
    EXPECT_EQ(m_panel.ShownIndex(), 0);
    EXPECT_EQ(m_panel.BuildUpText(), QStringLiteral("Frame 1 / 4"));
    EXPECT_EQ(m_panel.BuildUpStarsGain(), QStringLiteral("stars"));
}

TEST_F(BuildUpPanelTest, TheFinalStepAtNormalStretchShowsTheStackPictureItself) {
    m_stackPicture = QImage(32, 24, QImage::Format_ARGB32);
    m_stackPicture.fill(Qt::white);
    m_panel.Begin();
    m_panel.OnBuildUpStep(Step(1, 2));
    m_panel.OnBuildUpStep(Step(2, 2, true));
    m_stacking = false;
    m_panel.Finish({});
    Settle();
    // False means the panel offers no drawing of its own and the picture from the StackPicture
    // callback is shown instead. A stretch other than 0 needs its own drawing, so the flag turns
    // true below.
    EXPECT_FALSE(m_panel.PictureShown());
    m_panel.SetBuildUpStretchValue(1);
    Settle();
    EXPECT_EQ(m_panel.BuildUpStretchName(), QStringLiteral("Strong"));
    EXPECT_TRUE(m_panel.PictureShown());
    m_panel.SetBuildUpStretchValue(0);
    Settle();
    EXPECT_FALSE(m_panel.PictureShown());
    m_panel.CloseBuildUp();
    EXPECT_FALSE(m_panel.BuildUpVisible());
    EXPECT_EQ(m_panel.BuildUpCount(), 0);
    EXPECT_TRUE(m_panel.CropMarkerMap().isEmpty());
}

TEST_F(BuildUpPanelTest, CloseWaitsForTheRunAndARunWithoutStepsHidesThePanel) {
    m_panel.Begin();
    m_panel.OnBuildUpStep(Step(1, 2));
    m_panel.CloseBuildUp();
    EXPECT_TRUE(m_panel.BuildUpVisible());
    // A second Begin drops the steps of the run before, so Finish finds nothing to replay and
    // hides the panel.
    m_panel.Begin();
    EXPECT_EQ(m_panel.BuildUpCount(), 0);
    m_stacking = false;
    m_panel.Finish({});
    EXPECT_FALSE(m_panel.BuildUpVisible());
}

TEST_F(BuildUpPanelTest, AClickMovesTheFocusTheEngineReadsAndTheMarker) {
    // The panel writes to this shared object and the engine reads from it, so a click reaches a
    // running stack without another call. The point -1, -1 stands for the middle.
    const std::shared_ptr<BuildUpFocus> focus = m_panel.Begin();
    m_panel.SetBuildUpFocus(0.5, 0.5);
    EXPECT_EQ(focus->Get(), (BuildUpFocus::Point{-1, -1})); // no step yet: nothing to place
    m_panel.OnBuildUpStep(Step(1, 3));
    m_panel.SetBuildUpFocus(1.0, 1.0); // the very right edge
    EXPECT_EQ(focus->Get(), (BuildUpFocus::Point{SensorWidth - 1, SensorHeight - 1}));
    const QVariantMap marker = m_panel.CropMarkerMap();
    EXPECT_DOUBLE_EQ(marker.value("U1").toDouble(), 1.0); // kept on the sensor
    // The point is held at 63, 47, the last value on each axis. A crop centred there would pass
    // the edge, so it is pushed back to start at 56: 56 / 64 = 0.875.
    EXPECT_DOUBLE_EQ(marker.value("U0").toDouble(), (SensorWidth - CropSide) / double(SensorWidth));
    EXPECT_FALSE(m_panel.IsRemakingCrop()); // during the run the engine takes the focus for later steps
    m_panel.CropToMiddle();
    EXPECT_EQ(focus->Get(), (BuildUpFocus::Point{-1, -1}));
}

TEST_F(BuildUpPanelTest, AFocusMovedWhileStackingRemakesEarlierCropsAfterwards) {
    const std::shared_ptr<BuildUpFocus> focus = m_panel.Begin();
    m_panel.OnBuildUpStep(Step(1, 2));
    // Cut to whole values, 0.1 of 64 x 48 is 6, 4, and the crop around it starts at 2, 0, the
    // corner given to the next step. The first step still has its crop at 28, 20.
    m_panel.SetBuildUpFocus(0.1, 0.1);
    m_panel.OnBuildUpStep(Step(2, 2, false, 100, 2, 0)); // the engine already used the new place
    m_stacking = false;
    // Frames that cannot be read: the re-make fails and says so, the steps keep their crops.
    m_panel.Finish({.Frames = {RegionFrame{.Path = "/nowhere/light.fits",
                                           .Transform = SimilarityTransform::Identity(),
                                           .Sky = std::make_shared<const std::vector<double>>(1, 0.0)}},
                    .Skies = {0.0},
                    .StackWidth = SensorWidth,
                    .StackHeight = SensorHeight});
    EXPECT_TRUE(m_panel.IsRemakingCrop());
    EXPECT_EQ(m_panel.BuildUpText(), QStringLiteral("Re-making the detail for this area…"));
    Settle();
    EXPECT_FALSE(m_panel.IsRemakingCrop());
    EXPECT_TRUE(m_panel.BuildUpText().startsWith(QStringLiteral("Could not re-make the detail: ")))
        << m_panel.BuildUpText().toStdString();
    EXPECT_EQ(m_panel.Facts().front().Crop.X, 28);
}

TEST_F(BuildUpPanelTest, ANewerRemakeCancelsTheOlderOne) {
    m_panel.Begin();
    m_panel.OnBuildUpStep(Step(1, 2));
    m_panel.OnBuildUpStep(Step(2, 2, true));
    m_stacking = false;
    const BuildUpRemake::Inputs inputs{.Frames = {RegionFrame{.Path = "/nowhere/light.fits",
                                                              .Transform = SimilarityTransform::Identity(),
                                                              .Sky = std::make_shared<const std::vector<double>>(1, 0.0)}},
                                       .Skies = {0.0},
                                       .StackWidth = SensorWidth,
                                       .StackHeight = SensorHeight};
    m_panel.Finish(inputs);
    Settle();
    // With the run over, a click starts a re-make at once instead of leaving the focus to the
    // engine. No Settle comes between the two clicks, so the first re-make is still queued when
    // the second replaces it.
    m_panel.SetBuildUpFocus(0.1, 0.1);
    m_panel.SetBuildUpFocus(0.9, 0.9);
    EXPECT_TRUE(m_panel.IsRemakingCrop());
    Settle();
    // Only the newer re-make reports; the older one ended silently.
    EXPECT_FALSE(m_panel.IsRemakingCrop());
    EXPECT_TRUE(m_panel.BuildUpText().startsWith(QStringLiteral("Could not re-make the detail: ")));
}

TEST_F(BuildUpPanelTest, RejectionsTintThePictureAndAddUpTheShare) {
    m_panel.Begin();
    m_panel.OnBuildUpStep(Step(1, 2));
    BuildUpStep rejectedStep = Step(2, 2);
    m_panel.OnBuildUpStep(rejectedStep);
    m_panel.OnProgress({.Phase = StackProgress::Pass::Rejecting, .Done = 0, .Total = 2});
    std::vector<int> counts(16 * 12, 0);
    // With 16 cells to a row, index 5 is pixel 5, 0 of the picture. As the only count in the map
    // it stands out and passes Significant.
    counts[5] = 40;
    const BuildUpRejection map = Rejection(std::make_shared<const std::vector<int>>(counts), 192);
    m_panel.OnRejectionStep(RejectionOverlay::Significant(map));
    Settle();
    // 192 of 16 x 12 cells x 4 x 4 values
    EXPECT_EQ(m_panel.BuildUpPass(), QStringLiteral("Second pass  ·  1 / 2  ·  6.25 % left out"));
    EXPECT_EQ(m_panel.BuildUpPassTip(), QStringLiteral("light_1.fits: 192 values left out (6.25 %)."));
    EXPECT_FALSE(m_panel.CanShowRejected()); // not while stacking
    const QImage picture = m_panel.Picture();
    ASSERT_EQ(picture.size(), QSize(16, 12));
    EXPECT_EQ(picture.pixel(5, 0), qRgb(255, 56, 48)); // the frame just checked, at full strength
    EXPECT_NE(picture.pixel(6, 0), qRgb(255, 56, 48));
    m_stacking = false;
    EXPECT_TRUE(m_panel.CanShowRejected());
}

// The maps of a rejection step that the next one replaces were made on the stacking thread: they are let go on the
// pool, not on the window's thread as the next step comes in.
TEST_F(BuildUpPanelTest, ARejectionStepsReplacedMapsAreLetGoOnThePool) {
    m_panel.Begin();
    m_panel.OnBuildUpStep(Step(1, 2));
    m_panel.OnBuildUpStep(Step(2, 2));
    auto first = std::make_shared<const std::vector<int>>(16 * 12, 1);
    // A weak pointer watches the map without keeping it alive, and the move below leaves the test
    // no share of its own. Significant is left out because it would give the panel a different map
    // from the one watched.
    const std::weak_ptr<const std::vector<int>> firstHeld = first;
    m_panel.OnRejectionStep(Rejection(std::move(first), 1));
    Settle();
    ASSERT_FALSE(firstHeld.expired()) << "the panel keeps the latest step's map";
    // The replaced map now belongs to a queued job that runs only in the next Settle. The check
    // below thus tells a deferred release from one made on the calling thread.
    m_panel.OnRejectionStep(Rejection(std::make_shared<const std::vector<int>>(16 * 12, 2), 1));
    EXPECT_FALSE(firstHeld.expired()) << "not let go on the window's thread";
    Settle();
    EXPECT_TRUE(firstHeld.expired());
}

TEST(BuildUpPreviewBudget, OneHundredFiftyColourStepsStayWithinTheBudget) {
    // A 2400 x 1600 colour preview is 23 MB: 150 of them would be 3.4 GB.
    constexpr int Width = 2400;
    constexpr int Height = 1600;
    std::vector<BuildUpStep> steps;
    const auto preview = std::make_shared<const std::vector<std::uint16_t>>(std::size_t{Width} * Height * 3, 0);
    for (int i = 1; i <= 150; ++i) {
        steps.push_back(BuildUpStep{.Added = i, .Total = 150, .Final = i == 150, .Preview = preview, .Channels = 3});
        // Trimming after each step matters: a dropped preview cannot come back, so a step kept at
        // the end must have survived every earlier trim.
        BuildUpPreviewBudget::Trim(steps);
    }
    const std::int64_t each = static_cast<std::int64_t>(preview->size() * 2);
    EXPECT_LE(BuildUpPreviewBudget::KeptBytes(steps), BuildUpPreviewBudget::Bytes + 5 * each);
    for (int i = 146; i < 150; ++i) {
        EXPECT_TRUE(steps[static_cast<std::size_t>(i)].Preview) << i; // the newest and the final one
    }
    EXPECT_TRUE(steps.front().Preview);
    // A spacing of 4 keeps indices 0, 4, 8 and so on. Index 1 is then nearest to 0, index 3 to 4,
    // and index 2 lies two from both.
    const int spacing = BuildUpPreviewBudget::Spacing(steps.front());
    EXPECT_EQ(spacing, 4);
    EXPECT_FALSE(steps[1].Preview);
    EXPECT_TRUE(steps[static_cast<std::size_t>(spacing)].Preview);
    EXPECT_EQ(BuildUpPreviewBudget::NearestWithPreview(steps, 1), 0);
    EXPECT_EQ(BuildUpPreviewBudget::NearestWithPreview(steps, 3), 4);
    EXPECT_EQ(BuildUpPreviewBudget::NearestWithPreview(steps, 2), 0); // a tie goes to the earlier one
    EXPECT_EQ(BuildUpPreviewBudget::NearestWithPreview({}, 0), -1);
}

} // namespace
} // namespace halvorn::app
