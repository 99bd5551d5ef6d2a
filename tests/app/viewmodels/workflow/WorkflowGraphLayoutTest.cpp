/*
 * Checks how a workflow is laid out as a graph of cards: finding the filter word in a title,
 * choosing scale and lanes for the room given, and placing cards, edges and the focus. Layout::Of
 * takes the workflow, its step views, the selected step's id, the room as width and height, and
 * optionally the step a run last reached. The expected boxes share one grid: cards of 200 × 92
 * starting at (16, 34), 30 apart sideways and 36 apart downwards.
 */
#include "viewmodels/workflow/WorkflowGraphLayout.h"

#include "CountingWorkflow.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn::app {
namespace {

using Layout = WorkflowGraphLayout;
using testing::CountingWorkflow;

// The bullet takes the filter word's place, so titles that differ just in that word get the same
// grouping title. In "Stack L and RGB" the last word wins and L stays; "Halo check" has no
// variant, because Ha counts as a whole word and not as the start of another.
TEST(WorkflowGraphLayout, TheLastFilterWordOfATitleIsItsVariant) {
    struct Case {
        std::string Title;
        std::optional<std::string> Grouping, Word;
    };
    for (const Case& c : {Case{"Remove the gradient (Ha)", "Remove the gradient (•)", "Ha"},
                          Case{"Stack L and RGB", "Stack L and •", "RGB"}, Case{"OIII stack", "• stack", "OIII"},
                          Case{"Sharpen", std::nullopt, std::nullopt}, Case{"Halo check", std::nullopt, std::nullopt},
                          Case{"Stack (SII)", "Stack (•)", "SII"}}) {
        const auto variant = Layout::VariantOf(c.Title);
        // Ends the test before the optionals are read: once both sides agree that there is a
        // variant, c.Grouping and c.Word hold values, as each case sets both or neither.
        ASSERT_EQ(variant.has_value(), c.Word.has_value()) << c.Title;
        if (variant) {
            EXPECT_EQ(variant->GroupingTitle, *c.Grouping);
            EXPECT_EQ(variant->Word, *c.Word);
        }
    }
}

TEST(WorkflowGraphLayout, LanesAreChosenToFitTheRoom) {
    // A lane of n cards side by side is n × 200 + (n − 1) × 30 wide, so three take 660; an empty
    // lane still gets the width of one card.
    EXPECT_DOUBLE_EQ(Layout::LaneWidth(0), 200);
    EXPECT_DOUBLE_EQ(Layout::LaneWidth(3), 660);
    // Maps a level to the number of cards in it: eight levels of one card.
    std::map<int, int> single;
    for (int v = 0; v < 8; ++v) single[v] = 1;
    EXPECT_EQ(Layout::ChooseLanes(8, single, 0, 600), (Layout::Lanes{1, 1, 8})) << "no room given: one lane";
    // Scale, lanes, levels per lane. Eight levels in two lanes make four each; with the heights
    // tested below, four levels need 4 × 92 + 3 × 36 + 68 = 544 of the 600, while five would need
    // 672.
    EXPECT_EQ(Layout::ChooseLanes(8, single, 1200, 600), (Layout::Lanes{1, 2, 4}));
    EXPECT_EQ(Layout::ChooseLanes(0, {}, 1200, 600), (Layout::Lanes{0.75, 1, 0}));
    const Layout::Lanes cramped = Layout::ChooseLanes(8, single, 200, 200);
    EXPECT_DOUBLE_EQ(cramped.Scale, 0.75) << "never below three quarters";
}

TEST(WorkflowGraphLayout, StepsStandByLevelAndVariantsShareACard) {
    CountingWorkflow parts;
    const auto workflow = parts.Make("flow", "Flow");
    // Inserting before the last node keeps the result last, which gives the step numbers load 1,
    // scale 2, gha 3, goiii 4, result 5. Both variants read from load and so stand on the same
    // level as scale.
    const auto variant = [&](const std::string& id, const std::string& title) {
        WorkNode node;
        node.Id = id;
        node.Title = title;
        node.Kind = NodeKind::Process;
        node.SetInput("in", Edge{.From = "load", .Port = "main"});
        workflow->Nodes.insert(workflow->Nodes.end() - 1, std::move(node));
    };
    variant("gha", "Gradient (Ha)");
    variant("goiii", "Gradient (OIII)");
    workflow->Node("result").SetInput("ref", Edge{.From = "load", .Port = "stars"});
    const Layout layout = Layout::Of(*workflow, StepView::AllOf(*workflow), "goiii", 0, 0);
    // Five steps make four cards, since gha and goiii share one.
    ASSERT_EQ(layout.Cards.size(), 4u);
    EXPECT_EQ(layout.Cards[0].Box, (Layout::Rect{16, 34, 200, 92}));
    EXPECT_EQ(layout.Cards[1].Box, (Layout::Rect{16, 162, 200, 92})); // scale
    EXPECT_EQ(layout.Cards[2].Members, (std::vector<std::string>{"gha", "goiii"}));
    EXPECT_EQ(layout.Cards[2].Number, "3–4");
    EXPECT_EQ(layout.Cards[2].Representative, "goiii") << "the selected member shows";
    EXPECT_TRUE(layout.Cards[2].Selected);
    // The second card of its level: 16 + 200 + 30 = 246.
    EXPECT_EQ(layout.Cards[2].Box, (Layout::Rect{246, 162, 200, 92}));
    EXPECT_EQ(layout.Cards[3].Box, (Layout::Rect{16, 290, 200, 92})); // result
    // A margin of 16 on both sides of the widest level, 2 × 200 + 30 = 430.
    EXPECT_DOUBLE_EQ(layout.Width, 16 + 16 + 430);
    // Three levels and two gaps, with 34 above and 34 below: 416.
    EXPECT_DOUBLE_EQ(layout.Height, 3 * 92 + 2 * 36 + 68);
    EXPECT_TRUE(layout.LaneRects.empty());
    EXPECT_EQ(layout.FocusStepId, "goiii");
    EXPECT_EQ(layout.FocusCard, layout.Cards[2].Box) << "the card of the chosen member";
    // The result's reference link skips a level: routed down the lane's right side.
    const Layout::Edge& reference = layout.Edges.back();
    EXPECT_TRUE(reference.Reference);
    EXPECT_EQ(reference.Port, "stars");
    ASSERT_TRUE(reference.Route.has_value());
    // 7 to the right of the lane, clear of the cards on the level between.
    EXPECT_DOUBLE_EQ((*reference.Route)[2].X, 16 + 430 + 7);
    // The route starts at the bottom centre of load, (16 + 100, 34 + 92), and ends 2 above the top
    // of the result's card at 290.
    EXPECT_EQ((*reference.Route)[0], (Layout::Point{116, 126}));
    EXPECT_EQ((*reference.Route)[5], (Layout::Point{116, 288}));
    EXPECT_FALSE(layout.Edges.front().Route.has_value()) << "the next level: a direct curve";
    EXPECT_EQ(layout.Edges.front().Port, "");
}

// The running step is the focus, wherever the selection is; the window scrolls its card into view.
TEST(WorkflowGraphLayout, TheFocusCardIsTheRunningStepsElseTheChosenOnes) {
    CountingWorkflow parts;
    const auto workflow = parts.Make("flow", "Flow");
    std::vector<StepView> views = StepView::AllOf(*workflow);
    Layout layout = Layout::Of(*workflow, views, "load", 0, 0);
    EXPECT_EQ(layout.FocusStepId, "load");
    EXPECT_EQ(layout.FocusCard, (Layout::Rect{16, 34, 200, 92}));
    // Index 2 is the result: without added variants the steps are load, scale and result.
    views[2].State = NodeState::Running;
    layout = Layout::Of(*workflow, views, "load", 0, 0);
    EXPECT_EQ(layout.FocusStepId, "result");
    EXPECT_EQ(layout.FocusCard, (Layout::Rect{16, 290, 200, 92}));
    // Fresh views hold no running step, so the last argument decides, ahead of the selected load.
    layout = Layout::Of(*workflow, StepView::AllOf(*workflow), "load", 0, 0, "scale");
    EXPECT_EQ(layout.FocusStepId, "scale") << "between two steps a run stays at the last";
    EXPECT_EQ(layout.FocusCard, (Layout::Rect{16, 162, 200, 92}));
    layout = Layout::Of(*workflow, StepView::AllOf(*workflow), "", 0, 0);
    EXPECT_EQ(layout.FocusStepId, "");
    EXPECT_FALSE(layout.FocusCard.has_value()) << "nothing chosen, nothing running";
}

} // namespace
} // namespace halvorn::app
