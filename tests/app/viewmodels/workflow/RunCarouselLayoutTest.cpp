/*
 * Checks how a workflow's steps become the cards of a carousel: which step stands in the middle,
 * how its neighbours shift, shrink and fade, and which header, state text and picture a card gets.
 * The fixture builds a workflow and its step views; a test changes a view, calls Update and reads
 * the cards it returns. One layout object serves the Update calls of a test and carries the middle
 * step from one call to the next, so the order of the calls matters.
 */
#include "viewmodels/workflow/RunCarouselLayout.h"

#include "CountingWorkflow.h"
#include "viewmodels/workflow/WorkflowGraphLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

// Five steps in a row, the third running.
class RunCarouselLayoutTest : public ::testing::Test {
protected:
    RunCarouselLayoutTest() {
        m_workflow = m_parts.Make("flow", "Flow");
        // The result is taken off first and put back last, so the copied steps land before it and
        // the row ends in two, three, result.
        WorkNode result = m_workflow->Nodes.back();
        m_workflow->Nodes.pop_back();
        for (const char* id : {"two", "three"}) {
            WorkNode step = m_workflow->Nodes.back();
            step.Id = id;
            step.Title = std::string("Step ") + id;
            step.Optional = false;
            // The new step is not in the list yet, so back() is the step before it: "two" reads
            // from the old last step and "three" reads from "two". After the push it would name
            // the step itself.
            step.SetInput("in", Edge{.From = m_workflow->Nodes.back().Id, .Port = "main"});
            m_workflow->Nodes.push_back(step);
        }
        result.SetInput("in", Edge{.From = "three", .Port = "main"});
        m_workflow->Nodes.push_back(result);
        // The views are made once the row is complete, so that the new steps have one too. Index 2
        // is "two", the running step, and index 4 is the result.
        m_views = StepView::AllOf(*m_workflow);
        m_views[2].State = NodeState::Running;
    }

    testing::CountingWorkflow m_parts;
    std::shared_ptr<Workflow> m_workflow;
    std::vector<StepView> m_views;
    RunCarouselLayout m_layout;
};

TEST_F(RunCarouselLayoutTest, TheRunningStepStandsInTheMiddleAndItsNeighboursFadeAway) {
    const auto cards = m_layout.Update(*m_workflow, m_views, 0.42, true, "Step two: fitting", 187s);
    ASSERT_EQ(cards.size(), 5u);
    // The first step away from the middle shifts a card by 333.2 and the second by 272.4 more,
    // which gives 605.6; cards to the left get the same distance with a minus sign.
    const std::vector<double> shifts{-605.6, -333.2, 0, 333.2, 605.6};
    const std::vector<double> scales{0.68, 0.68, 1, 0.68, 0.68};
    const std::vector<double> opacities{0.3, 0.6, 1, 0.6, 0.3};
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_NEAR(cards[i].Shift, shifts[i], 1e-9) << i;
        EXPECT_EQ(cards[i].Scale, scales[i]) << i;
        EXPECT_EQ(cards[i].Opacity, opacities[i]) << i;
    }
    EXPECT_EQ(cards[2].Header, "STEP 3 OF 5");
    // 187 seconds read as 3:07. With the flag set the fraction 0.42 appears as a percentage; with
    // it off, as in the next test, the word Running takes its place.
    EXPECT_EQ(cards[2].StateText, "42% · 3:07");
    // The step is titled "Step two", and that title and its colon are cut from the front of the
    // message.
    EXPECT_EQ(cards[2].Detail, "fitting");
    EXPECT_EQ(cards[0].StateText, "Waiting");
    EXPECT_TRUE(cards[1].Detail.empty());
}

TEST_F(RunCarouselLayoutTest, ASwitchedOffStepHasNoCardAndTheMiddleStaysWhenNothingRuns) {
    m_workflow->Node("scale").Optional = true;
    // Switching off view 1 leaves four cards and moves "two" from index 2 to index 1, while its
    // header still counts all five steps.
    m_views[1].Enabled = false;
    auto cards = m_layout.Update(*m_workflow, m_views, 0, false, "Step two: other", 5s);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[1].Id, "two");
    EXPECT_EQ(cards[1].Header, "STEP 3 OF 5") << "numbered as the graph numbers it";
    EXPECT_EQ(cards[1].StateText, "Running · 0:05");
    EXPECT_EQ(cards[1].Offset, 0);
    m_views[2].State = NodeState::NotRun;
    // No step runs in this second call, so the offset of 0 can only come from the middle the
    // layout kept from the first.
    cards = m_layout.Update(*m_workflow, m_views, 0, false, "", 0s);
    EXPECT_EQ(cards[1].Offset, 0) << "the middle keeps the last running step";
}

// At a pause nothing runs: the step the run waits at stands in the middle, not the last one that ran.
TEST_F(RunCarouselLayoutTest, AtAPauseThePausedStepStandsInTheMiddle) {
    // This call is needed for its effect on the layout: it makes "two" the middle, so the next one
    // shows that the paused step takes over from it.
    m_layout.Update(*m_workflow, m_views, 0, false, "", 0s);
    m_views[2].State = NodeState::Done;
    auto cards = m_layout.Update(*m_workflow, m_views, 0, false, "", 0s, "result");
    EXPECT_EQ(cards[4].Offset, 0);
    EXPECT_EQ(cards[4].Header, "STEP 5 OF 5");
    cards = m_layout.Update(*m_workflow, m_views, 0, false, "", 0s);
    EXPECT_EQ(cards[4].Offset, 0) << "the middle stays once the pause is answered";
    // The pause at "result" is passed again below, so two steps claim the middle and the running
    // one has to win.
    m_views[1].State = NodeState::Running;
    cards = m_layout.Update(*m_workflow, m_views, 0, false, "", 0s, "result");
    EXPECT_EQ(cards[1].Offset, 0) << "a running step comes first";
}

// The graph's badges and the carousel's headers count the same steps the same way.
TEST_F(RunCarouselLayoutTest, TheCarouselNumbersTheStepsAsTheGraphDoes) {
    m_workflow->Node("scale").Optional = true;
    m_views[1].Enabled = false;
    const auto cards = m_layout.Update(*m_workflow, m_views, 0, false, "", 0s);
    const WorkflowGraphLayout graph = WorkflowGraphLayout::Of(*m_workflow, m_views, "", 0, 0);
    ASSERT_EQ(graph.Cards.size(), 5u);
    ASSERT_EQ(cards.size(), 4u);
    for (const RunCarouselLayout::Card& card : cards) {
        // Cards are matched by step id, not by index: the graph keeps a card for the switched-off
        // step, so the two lists have different lengths.
        const auto shown = std::ranges::find_if(graph.Cards, [&](const auto& c) { return c.Representative == card.Id; });
        ASSERT_NE(shown, graph.Cards.end());
        EXPECT_EQ(card.Header, "STEP " + shown->Number + " OF 5") << card.Id;
    }
}

// A card shows its step's picture once the step has one and is not running, else the picture of the first step it
// takes an input from that has one; the stamp follows the picture, so the window reads it again only then.
TEST_F(RunCarouselLayoutTest, ACardShowsItsStepsPictureOrWhileItRunsItsInputs) {
    // The pixels are the same for each picture, so a stamp that changes further down cannot owe it
    // to different values.
    const auto picture = [](const char* id) {
        return PictureMap{{"main", WorkPicture::Of(id, {std::vector<float>(16, 0.5f)}, 4, 4, false)}};
    };
    m_views[0].Outputs = picture("source");
    m_views[1].Outputs = picture("one");
    m_views[2].Outputs = picture("two, from before");
    auto cards = m_layout.Update(*m_workflow, m_views, 0, false, "", 0s);
    EXPECT_EQ(cards[0].PictureOf, m_views[0].Id);
    EXPECT_EQ(cards[1].PictureOf, m_views[1].Id) << "its own picture once it has one";
    EXPECT_EQ(cards[2].PictureOf, m_views[1].Id) << "running: the picture it works on";
    EXPECT_EQ(cards[3].PictureOf, "two") << "no picture yet: its input's";
    // The search goes back one step only: the result reads from "three", which has no picture, and
    // the picture of "two" behind it is not used.
    EXPECT_EQ(cards[4].PictureOf, "") << "neither it nor its input has one";
    // The stamp is copied out because the next assignment replaces the cards it came from.
    const std::string stamp = cards[1].PictureStamp;
    cards = m_layout.Update(*m_workflow, m_views, 0.5, true, "", 3s);
    EXPECT_EQ(cards[1].PictureStamp, stamp) << "a tick of the clock leaves the picture as it was";
    m_views[1].Outputs = picture("one, run again");
    cards = m_layout.Update(*m_workflow, m_views, 0.5, true, "", 4s);
    EXPECT_NE(cards[1].PictureStamp, stamp);
    EXPECT_EQ(cards[1].PictureOf, m_views[1].Id);
}

TEST(RunCarouselPlaceTest, ACardFourStepsAwayIsHiddenAtTheBack) {
    RunCarouselLayout::Card card;
    RunCarouselLayout::Place(card, -4);
    EXPECT_EQ(card.Opacity, 0);
    EXPECT_EQ(card.Z, 96);
    // Four steps away is one shift of 333.2 and three of 272.4, so 1150.4 to the left.
    EXPECT_NEAR(card.Shift, -(3 * 272.4 + 333.2), 1e-9);
}

} // namespace
} // namespace halvorn::app
