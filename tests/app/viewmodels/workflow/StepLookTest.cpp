/*
 * Checks the text and colour a step is shown with, and how its seconds are written. Each case
 * starts from a workflow that has run to its result, changes the step or the workflow, and reads
 * the look afterwards.
 */
#include "viewmodels/workflow/StepLook.h"

#include "CountingWorkflow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace halvorn::app {
namespace {

// Settings that differ from the step's, so its stamp changes.
struct OtherSettings {
    std::string ToString() const { return "OtherSettings"; }
};

// Arrange gets both the workflow and its "scale" step, as one case clears the whole workflow while
// the others change the step or leave it alone.
struct LookCase {
    std::string Name;
    std::function<void(Workflow&, WorkNode&)> Arrange;
    std::string Text;
    std::string Colour;
};

class StepLookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(StepLookTest, ReadsTheStateAsTheCardsShowIt) {
    const LookCase& c = GetParam();
    testing::CountingWorkflow parts;
    std::shared_ptr<Workflow> workflow = parts.Make("flow", "Flow");
    workflow->RunAsync("result", {}, {}, {}, false);
    // Set after the run, so the text does not depend on how long the step really took; 4.24 is
    // shown as 4.2 s.
    workflow->Node("scale").Seconds = 4.24;
    c.Arrange(*workflow, workflow->Node("scale"));
    const StepLook look = StepLook::Of(*workflow, workflow->Node("scale"));
    EXPECT_EQ(look.Text, c.Text);
    EXPECT_EQ(look.Colour, c.Colour);
}

// Text and colour are checked apart because neither settles the other: a step switched off and one
// passed through both read Off, but the second keeps the colour of a finished step. Running and
// out of date share a colour and differ in their text.
INSTANTIATE_TEST_SUITE_P(
    States, StepLookTest,
    ::testing::Values(
        LookCase{"Fresh", [](Workflow&, WorkNode&) {}, "Done · 4.2 s", "#3FB950"},
        LookCase{"Running", [](Workflow&, WorkNode& n) { n.State = NodeState::Running; }, "Running…", "#E3B341"},
        LookCase{"Failed", [](Workflow&, WorkNode& n) { n.State = NodeState::Failed; }, "Failed", "#F85149"},
        LookCase{"SwitchedOff", [](Workflow&, WorkNode& n) { n.Enabled = false; }, "Off", "#8B949E"},
        LookCase{"PassedThrough", [](Workflow&, WorkNode& n) { n.State = NodeState::Skipped; }, "Off", "#3FB950"},
        LookCase{"OutOfDate", [](Workflow&, WorkNode& n) { n.Options = StepOptions::Of(OtherSettings{}); },
                 "Out of date", "#E3B341"},
        LookCase{"NotRun", [](Workflow& w, WorkNode&) { w.Clear(); }, "Not run", "#8B949E"}),
    [](const auto& info) { return info.param.Name; });

struct SecondsCase {
    double Seconds;
    std::string Text;
};

TEST(SecondsTextTest, OneDecimalDroppedWhenZero) {
    for (const SecondsCase& c : {SecondsCase{4.2, "4.2 s"}, SecondsCase{4.0, "4 s"}, SecondsCase{0.04, "0 s"},
                                 SecondsCase{12.96, "13 s"}, SecondsCase{0.15, "0.2 s"}}) {
        EXPECT_EQ(SecondsText(c.Seconds), c.Text) << c.Seconds;
    }
}

} // namespace
} // namespace halvorn::app
