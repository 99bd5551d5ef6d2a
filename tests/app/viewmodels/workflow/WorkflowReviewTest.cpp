/*
 * Tests the review pane that a paused workflow shows: opening its session, rendering previews,
 * redoing them after edits, and closing when the run continues. PausedModel() runs the workflow up
 * to the pause before the scale step, and Rendered() waits until the pane has finished its work.
 * The fixture's ReviewPlan steers the session and counts its renders. Plan fields that matter to
 * the opening or the first render must be set before PausedModel(); Hold and Faulty are also
 * changed while the session lives.
 */
#include "viewmodels/editor/SharpenSettings.h"
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "CountingWorkflow.h"
#include "PlannedReview.h"
#include "common/NumberCulture.h"
#include "process/BlurOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace halvorn::app {
namespace {

using testing::CountingWorkflow;
using testing::PlannedReview;
using testing::ReviewPlan;

// The counting workflow whose scale step sharpens and pauses before it with a review of the plan's sessions.
class WorkflowReviewTest : public ::testing::Test {
protected:
    // Returns with the run paused, while the first render may still be going on.
    WorkflowViewModel& PausedModel() {
        WorkflowSetup setup = m_parts.Setup();
        WorkNode& scale = setup.Workflows[0]->Node("scale");
        scale.Options = StepOptions::Of(BlurOptions{}, NumberCulture::Invariant());
        scale.Review = "tool";
        scale.PauseBefore = true;
        setup.OpenReview = [this](const std::string&, const std::optional<std::string>&, const PictureMap&,
                                  std::stop_token) -> std::unique_ptr<ReviewSession> {
            if (m_plan.FailOpening) throw InvalidOperation("'Load the stack' has not run.");
            return std::make_unique<PlannedReview>(m_plan);
        };
        setup.ReportBackgroundError = [this](const std::exception_ptr&) { ++m_reported; };
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
        m_model->RunAll();
        // Also waits for the end of the run, so a run that does not pause ends the wait and is
        // caught by the check below. That check is an EXPECT because ASSERT needs a function
        // returning void.
        EXPECT_TRUE(CountingWorkflow::Until([this] { return m_model->Paused() || !m_model->Busy(); }));
        EXPECT_TRUE(m_model->Paused());
        return *m_model;
    }
    // True once the pane is idle, whatever the outcome: also after a session that could not open
    // or a render that failed. The note and the picture tell which it was.
    bool Rendered() {
        return CountingWorkflow::Until([this] { return !m_model->ReviewWorking(); });
    }
    // The hold goes first, since a held render would keep the work from ending. A run still paused
    // is then cancelled and waited for, so that it is over before the members are destroyed.
    void TearDown() override {
        m_plan.Hold = false;
        if (m_model && m_model->Busy()) {
            m_model->Cancel();
            CountingWorkflow::Until([this] { return !m_model->Busy(); });
        }
    }

    // Declared ahead of m_model and so destroyed after it: the model's callbacks use the plan and
    // the counter.
    ReviewPlan m_plan;
    int m_reported = 0;
    CountingWorkflow m_parts;
    std::unique_ptr<WorkflowViewModel> m_model;
};

TEST_F(WorkflowReviewTest, APauseShowsThePreviewAndItsEndClosesIt) {
    WorkflowViewModel& model = PausedModel();
    EXPECT_TRUE(model.ShowReviewPane());
    ASSERT_TRUE(Rendered());
    EXPECT_FALSE(model.ReviewBusy());
    EXPECT_EQ(model.ReviewNote(), "Planned review");
    EXPECT_EQ(model.ReviewWidth(), 100);
    EXPECT_TRUE(model.ReviewIsAfter());
    model.SetShowBefore(true);
    EXPECT_TRUE(model.ReviewIsBefore());
    EXPECT_EQ(model.ReviewShown().pixelColor(0, 0).red(), 40);
    EXPECT_EQ(model.ReviewHeaderText().left(24), "The workflow is waiting.");
    // Closes the pane at once: the two checks below come before the end of the run is awaited.
    model.Continue();
    EXPECT_FALSE(model.ShowReviewPane());
    EXPECT_TRUE(model.ReviewAfter().isNull());
    ASSERT_TRUE(CountingWorkflow::Until([&] { return !model.Busy(); }));
}

// The hold keeps the first render going while the edits arrive. They are merged into one further
// render, so the count is 2 and not 6.
TEST_F(WorkflowReviewTest, FiveQuickEditsAtALiveReviewRenderOnceMore) {
    m_plan.Hold = true;
    WorkflowViewModel& model = PausedModel();
    // Without this wait the edits could come before the first render starts and be taken up by it.
    ASSERT_TRUE(CountingWorkflow::Until([this] { return m_plan.Renders == 1; }));
    for (double stars : {0.1, 0.2, 0.3, 0.4, 0.45})
        model.Editors().Blur->SetBlurStars(stars);
    EXPECT_TRUE(model.ReviewUpdating());
    m_plan.Hold = false;
    ASSERT_TRUE(Rendered());
    EXPECT_EQ(m_plan.Renders, 2);
    EXPECT_FALSE(model.ReviewUpdating());
    EXPECT_EQ(model.Counters().Renders, 2);
}

// With Live off an edit just marks the preview stale, and rendering waits for UpdatePreview().
TEST_F(WorkflowReviewTest, ASlowReviewIsMarkedStaleUntilUpdated) {
    m_plan.Live = false;
    WorkflowViewModel& model = PausedModel();
    ASSERT_TRUE(Rendered());
    model.Editors().Blur->SetBlurStars(0.2);
    EXPECT_TRUE(model.ReviewStale());
    EXPECT_EQ(m_plan.Renders, 1);
    // Held so that the first update is surely still running when the second arrives.
    m_plan.Hold = true;
    model.UpdatePreview();
    EXPECT_TRUE(model.ReviewBusy());
    model.UpdatePreview(); // while the render runs: dropped
    m_plan.Hold = false;
    ASSERT_TRUE(Rendered());
    EXPECT_EQ(m_plan.Renders, 2);
    EXPECT_FALSE(model.ReviewStale());
}

TEST_F(WorkflowReviewTest, AReviewThatCannotOpenSaysWhyAndTheRunGoesOn) {
    m_plan.FailOpening = true;
    WorkflowViewModel& model = PausedModel();
    ASSERT_TRUE(Rendered());
    EXPECT_EQ(model.ReviewNote(), "No preview: 'Load the stack' has not run.");
    EXPECT_FALSE(model.ReviewBusy());
    model.Continue();
    ASSERT_TRUE(CountingWorkflow::Until([&] { return !model.Busy(); }));
    // The pause stood before scale, so its one run comes after Continue().
    EXPECT_EQ(m_parts.Runs("scale"), 1);
}

// Unlike a refused opening, a fault goes to ReportBackgroundError and leaves the note alone.
TEST_F(WorkflowReviewTest, AFaultOfTheReviewIsReportedAndThePaneRecovers) {
    m_plan.Faulty = true;
    WorkflowViewModel& model = PausedModel();
    ASSERT_TRUE(Rendered());
    EXPECT_EQ(m_reported, 1);
    EXPECT_EQ(model.ReviewNote(), "Planned review") << "a fault is no reason the user can act on";
    EXPECT_FALSE(model.ReviewBusy());
    EXPECT_FALSE(model.ReviewUpdating());
    m_plan.Faulty = false;
    model.UpdatePreview();
    ASSERT_TRUE(Rendered());
    EXPECT_FALSE(model.ReviewAfter().isNull()) << "the next render runs";
}

TEST_F(WorkflowReviewTest, ZoomingInRendersAFullSizeWindowOfTheView) {
    m_plan.FullWidth = 1000;
    WorkflowViewModel& model = PausedModel();
    ASSERT_TRUE(Rendered());
    EXPECT_TRUE(model.ReviewFullSize());
    EXPECT_EQ(model.ReviewWidth(), 1000);
    model.ReviewViewChanged(QRectF(100, 100, 200, 100), 0.12); // 0.12 × 1000 / 100 = 1.2: not above
    EXPECT_FALSE(model.NeedsWindow());
    // 0.13 × 1000 / 100 = 1.3 is above the limit of 1.2, so the preview is too coarse for this
    // zoom.
    model.ReviewViewChanged(QRectF(100, 100, 200, 100), 0.13);
    EXPECT_TRUE(model.NeedsWindow());
    ASSERT_TRUE(Rendered());
    // 15 percent of the view is added on each side: 30 left and right, 15 above and below.
    EXPECT_EQ(model.ReviewCropRect(), QRectF(70, 85, 260, 130));
    EXPECT_FALSE(model.ReviewCrop().isNull());
    // 0.1 gives 1.0, below the limit, so the crop is dropped at once.
    model.ReviewViewChanged(QRectF(0, 0, 1000, 500), 0.1);
    EXPECT_TRUE(model.ReviewCrop().isNull());
}

// The margin is 15 percent of the view on each side. At the corner −15 is clipped to 0, which
// leaves 115. With margins the last view would be 2600 × 2600 = 6,760,000 pixels, so it is taken
// without them.
TEST(WorkflowReviewWindow, TheWindowCoversTheViewAndAMarginWithinLimits) {
    struct Case {
        QRectF View;
        int Width, Height;
        QRect Window;
    };
    for (const Case& c : {
             Case{QRectF(100, 100, 200, 100), 1000, 500, QRect(70, 85, 260, 130)},
             Case{QRectF(0, 0, 100, 100), 1000, 500, QRect(0, 0, 115, 115)},       // a corner: clipped
             Case{QRectF(500, 200, 2, 2), 1000, 500, QRect(499, 199, 16, 16)},     // tiny: 16 × 16 at least
             Case{QRectF(1000, 1000, 2000, 2000), 6000, 4000, QRect(1000, 1000, 2000, 2000)}, // 4,000,000: the view
         }) {
        EXPECT_EQ(WorkflowViewModel::WindowRect(c.View, c.Width, c.Height), c.Window) << c.View.x();
    }
}

} // namespace
} // namespace halvorn::app
