/*
 * Checks the workflow view model as a whole: what it opens with, how runs start, pause, fail and
 * end, and what disposal leaves on disk. The workflow is a small one of load, scale and result,
 * from a stub that counts runs and can hold a step or make it fail. Runs go on after the starting
 * call returns, so tests start one, wait for the model to settle or pause, and then read status,
 * step views and run counts. Holds, failures and pauses are set before the run, because they shape
 * what it meets on its way. The last tests dispose of the model when idle, at a pause and in the
 * middle of a step, and look for the scratch folder afterwards.
 */
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "CountingWorkflow.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using testing::CountingWorkflow;

class WorkflowViewModelTest : public ::testing::Test {
protected:
    WorkflowViewModel& Model(int workflows = 1) {
        m_model = std::make_unique<WorkflowViewModel>(m_parts.Setup(workflows), m_parts.Services());
        return *m_model;
    }
    // Waits for the run to end. A run waiting at a pause is still busy, so tests that expect a
    // pause use PausedNow first and answer it before calling this.
    bool Settled() {
        return CountingWorkflow::Until([this] { return !m_model->Busy(); });
    }
    // The wait ends at a pause or at the end of the run, whichever comes first, and the second
    // half then tells which it was. A run that passes its pause by thus fails at once.
    bool PausedNow() {
        return CountingWorkflow::Until([this] { return m_model->Paused() || !m_model->Busy(); }) &&
               m_model->Paused();
    }
    // Gives the view as it stands now, so tests ask again after each step of a run.
    const StepView& View(const std::string& id) {
        const StepView* view = m_model->ViewOf(id);
        EXPECT_NE(view, nullptr) << id;
        return *view;
    }

    // Outlives the model, since members are destroyed in reverse order. That matters where the
    // model goes away with a step still held by the stub.
    CountingWorkflow m_parts;
    std::unique_ptr<WorkflowViewModel> m_model;
};

// The load step is an input and is passed over, so "scale" is chosen on opening. Later tests rely
// on this when they run or read the selected step without choosing one.
TEST_F(WorkflowViewModelTest, OpensWithTheFirstWorkflowAndItsFirstStepThatIsNoInput) {
    WorkflowViewModel& model = Model(2);
    EXPECT_EQ(model.Title(), "M 31");
    ASSERT_EQ(model.Items().size(), 2u);
    EXPECT_EQ(model.SelectedIndex(), 0);
    EXPECT_EQ(model.SelectedNodeId(), std::optional<std::string>("scale"));
    EXPECT_EQ(model.NodeTitle(), "Scale it");
    EXPECT_EQ(model.NodeWhy(), "Why scale");
    EXPECT_EQ(model.NodeKindText(), "Veldrin");
    EXPECT_EQ(model.NodeStateText(), "Not run");
    EXPECT_TRUE(model.Status().isEmpty());
    EXPECT_EQ(model.Items()[0].Needs(), "Needs a stack");
    EXPECT_TRUE(model.Items()[0].Recommended());
    EXPECT_FALSE(model.Items()[1].Recommended());
    EXPECT_TRUE(model.CanRunSelected());
    EXPECT_FALSE(model.ResultReady());
}

TEST_F(WorkflowViewModelTest, AWorkflowOfInputsOnlyShowsItsFirstStep) {
    WorkflowSetup setup = m_parts.Setup();
    // With every step an input there is none to prefer, and the choice falls back to the first in
    // the list.
    for (WorkNode& node : setup.Workflows[0]->Nodes) node.Kind = NodeKind::Input;
    WorkflowViewModel model(std::move(setup), m_parts.Services());
    EXPECT_EQ(model.SelectedNodeId(), std::optional<std::string>("load"));
    EXPECT_EQ(model.NodeKindText(), "From the target's frames");
}

TEST_F(WorkflowViewModelTest, EntriesAreTheSameOnlyForTheSameWorkflowObject) {
    auto one = m_parts.Make("a", "A");
    // Same id and title but another object, so equality that went by content would be caught here.
    auto twin = m_parts.Make("a", "A");
    EXPECT_EQ(WorkflowItem(one), WorkflowItem(one));
    EXPECT_FALSE(WorkflowItem(one) == WorkflowItem(twin));
    EXPECT_EQ(WorkflowItem(one).Hash(), WorkflowItem(one).Hash());
    EXPECT_EQ(WorkflowItem(one).ToString(),
              "WorkflowItem { Workflow = a, Title = A, Summary = Three steps, Needs = Needs a stack, Recommended = "
              "False }");
}

TEST_F(WorkflowViewModelTest, ChoosingTheSameWorkflowAgainResetsTheStepButNotTheChoice) {
    WorkflowViewModel& model = Model(2);
    // Moves the step and the status away from their opening values, so that the reset can be seen.
    // The spies are made after this and count just what Select causes.
    model.SetSelectedNodeIdText("result");
    model.SetStatus("something", true);
    QSignalSpy chosen(&model, &WorkflowViewModel::SelectedItemChanged);
    QSignalSpy graph(&model, &WorkflowViewModel::GraphChanged);
    model.Select(model.Items()[0]);
    // Choosing the same entry tells nothing about the choice, yet the graph is redrawn once, the
    // step goes back to "scale" and the status is emptied.
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(graph.count(), 1);
    EXPECT_EQ(model.SelectedNodeId(), std::optional<std::string>("scale"));
    EXPECT_TRUE(model.Status().isEmpty());
    EXPECT_FALSE(model.StatusIsError());
}

TEST_F(WorkflowViewModelTest, AnUnknownStepLeavesNothingToRun) {
    WorkflowViewModel& model = Model();
    // The id is taken as it is, but it finds no node, so the panel is empty and there is nothing
    // to run up to.
    model.SetSelectedNodeIdText("nowhere");
    EXPECT_EQ(model.Node(), nullptr);
    EXPECT_FALSE(model.CanRunSelected());
    EXPECT_TRUE(model.NodeTitle().isEmpty());
}

TEST_F(WorkflowViewModelTest, RunAllRunsEachStepOnceAndASecondRunNothing) {
    WorkflowViewModel& model = Model();
    QSignalSpy busy(&model, &WorkflowViewModel::BusyChanged);
    QSignalSpy idle(&model, &WorkflowViewModel::IdleChanged);
    QSignalSpy cancel(&model, &WorkflowViewModel::CanCancelChanged);
    QSignalSpy editor(&model, &WorkflowViewModel::CanOpenEditorChanged);
    model.RunAll();
    // The model is busy and has told so before RunAll returns. This is why no wait is needed here,
    // and why a second call can be turned away.
    EXPECT_TRUE(model.Busy());
    EXPECT_EQ(model.Status(), "Starting…");
    EXPECT_EQ(busy.count(), 1);
    EXPECT_GE(idle.count(), 1);
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_GE(editor.count(), 1);
    // That this call started nothing shows in the run counts below, which stay at 1 for each step.
    model.RunAll(); // one run at a time
    ASSERT_TRUE(Settled());
    EXPECT_EQ(model.Status(), "Done. Open the result in the editor.");
    EXPECT_FALSE(model.StatusIsError());
    EXPECT_TRUE(model.RunningStep().isEmpty());
    for (const char* id : {"load", "scale", "result"}) {
        EXPECT_EQ(m_parts.Runs(id), 1) << id;
        EXPECT_TRUE(View(id).Fresh) << id;
    }
    // Tests that the text starts with these words; what follows them is left open.
    EXPECT_EQ(View("scale").Look.Text.rfind("Done · ", 0), 0u);
    EXPECT_TRUE(model.ResultReady());
    EXPECT_TRUE(model.CanOpenEditor());
    // Kept to compare by identity: the second run finds the steps fresh, runs nothing anew, and
    // must leave the very same result in place.
    const void* stamp = model.ResultStamp();
    EXPECT_NE(stamp, nullptr);

    model.RunAll();
    EXPECT_EQ(model.Status(), "Starting…");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(model.Status(), "Done. Open the result in the editor.");
    EXPECT_EQ(m_parts.Runs("scale"), 1);
    EXPECT_EQ(model.ResultStamp(), stamp);
}

TEST_F(WorkflowViewModelTest, RunningUpToAStepStopsThere) {
    WorkflowViewModel& model = Model();
    // Runs to the step chosen on opening, "scale", and no further.
    model.RunSelected();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(model.Status(), "Done up to Scale it.");
    EXPECT_EQ(m_parts.Runs("result"), 0);
    EXPECT_FALSE(model.ResultReady());
    // Only the result is left, so the editor may be opened (it runs the rest).
    EXPECT_TRUE(model.CanOpenEditor());
}

TEST_F(WorkflowViewModelTest, AFailedStepShowsItsMessageAndKeepsWhatRanBefore) {
    WorkflowViewModel& model = Model();
    m_parts.Fail("scale");
    model.RunAll();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(model.StatusIsError());
    EXPECT_TRUE(model.Status().startsWith("Scale it: ")) << model.Status().toStdString();
    EXPECT_TRUE(model.Status().contains("the stub broke"));
    EXPECT_EQ(View("scale").Look.Text, "Failed");
    EXPECT_EQ(View("scale").Look.Colour, "#F85149");
    // The note belongs to the chosen step. "scale" has been chosen since the model opened, so its
    // failure can be read here.
    EXPECT_TRUE(model.NodeNote().contains("the stub broke"));
    EXPECT_TRUE(model.HasNodeNote());
    EXPECT_TRUE(View("load").Fresh);
}

// One way to answer a pause and how the run must then end. ScaleRuns is 1 when the step was let
// through and 0 when it was not.
struct AnswerCase {
    std::string Name;
    std::function<void(WorkflowViewModel&)> Answer;
    std::string Status;
    int ScaleRuns;
    std::string ScaleState;
};

class WorkflowPauseTest : public WorkflowViewModelTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(WorkflowPauseTest, APauseWaitsForItsAnswer) {
    const AnswerCase& c = GetParam();
    WorkflowSetup setup = m_parts.Setup();
    setup.Workflows[0]->Node("scale").PauseBefore = true;
    m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
    WorkflowViewModel& model = *m_model;
    // Chooses another step first, so that the pause moving the choice to "scale" can be told from
    // its having been there from the start.
    model.SetSelectedNodeIdText("result");
    model.RunAll();
    ASSERT_TRUE(PausedNow());
    EXPECT_EQ(model.Status(), "Paused before Scale it: set it as you like against the preview, then press Continue.");
    EXPECT_EQ(model.SelectedNodeId(), std::optional<std::string>("scale"));
    EXPECT_FALSE(model.CanCancel());
    EXPECT_TRUE(model.CanSkipStep());
    EXPECT_FALSE(model.CanRunSelected());
    EXPECT_EQ(m_parts.Runs("scale"), 0);
    c.Answer(model);
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(model.Paused());
    EXPECT_EQ(model.Status().toStdString(), c.Status);
    EXPECT_EQ(m_parts.Runs("scale"), c.ScaleRuns);
    EXPECT_EQ(ToString(View("scale").State), c.ScaleState);
    // Whatever the answer, the step before the pause keeps its output.
    EXPECT_TRUE(View("load").Fresh);
}

// StopHere and Cancel must end alike, cancelled with the step not run. Skip differs from both: the
// run goes on to the result without "scale" and counts as done.
INSTANTIATE_TEST_SUITE_P(
    Answers, WorkflowPauseTest,
    ::testing::Values(
        AnswerCase{"Continue", [](WorkflowViewModel& m) { m.Continue(); }, "Done. Open the result in the editor.", 1,
                   "Done"},
        AnswerCase{"StopHere", [](WorkflowViewModel& m) { m.StopHere(); }, "Cancelled.", 0, "NotRun"},
        AnswerCase{"Cancel", [](WorkflowViewModel& m) { m.Cancel(); }, "Cancelled.", 0, "NotRun"},
        AnswerCase{"Skip", [](WorkflowViewModel& m) { m.SkipStep(); }, "Done. Open the result in the editor.", 0,
                   "Skipped"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(WorkflowViewModelTest, SkippingSwitchesTheStepOffAndSaysSo) {
    WorkflowSetup setup = m_parts.Setup();
    setup.Workflows[0]->Node("scale").PauseBefore = true;
    m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
    m_model->RunAll();
    ASSERT_TRUE(PausedNow());
    QSignalSpy status(m_model.get(), &WorkflowViewModel::StatusChanged);
    m_model->SkipStep();
    // The pause has chosen "scale", so Node is that step. It is already off when SkipStep returns,
    // before the run has settled.
    EXPECT_FALSE(m_model->Node()->Enabled);
    ASSERT_TRUE(Settled());
    ASSERT_GE(status.count(), 1);
    EXPECT_EQ(View("scale").Look.Text, "Off");
}

// A switched-on step whose outside program cannot run is named, with why, before the run; the run passes it over
// and the end status names it. Switched off, it is no longer announced.
TEST_F(WorkflowViewModelTest, StepsToBeSkippedForWantOfTheirProgramsAreSaidBeforeAndAfter) {
    WorkflowSetup setup = m_parts.Setup();
    // Gives the step a tool that the stub's services report as not here, while the step itself
    // stays switched on.
    setup.Workflows[0]->Node("scale").Tool = "bxt";
    m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
    EXPECT_EQ(m_model->SkipsNote(), "Run all will skip this step, its program is missing:\n\u2022 Scale it: bxt is not here");
    m_model->RunAll();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(m_model->Status(), "Done. Open the result in the editor. Skipped, its program missing: Scale it.");
    EXPECT_EQ(m_parts.Runs("scale"), 0);
    // Off by choice, the step is no longer one that a run would skip for want of its program, so
    // the note goes empty.
    m_model->Toggle("scale");
    EXPECT_EQ(m_model->SkipsNote(), "");
}

// Each answer needs a pause to act on. Without one it must neither start a run nor write a status,
// so a late press of a button changes nothing.
TEST_F(WorkflowViewModelTest, TheAnswersDoNothingWithoutAPause) {
    WorkflowViewModel& model = Model();
    model.Continue();
    model.StopHere();
    model.Cancel();
    model.SkipStep();
    EXPECT_FALSE(model.Busy());
    EXPECT_TRUE(model.Status().isEmpty());
}

TEST_F(WorkflowViewModelTest, CancelEndsALongStepAsNotRun) {
    WorkflowViewModel& model = Model();
    // The hold keeps "scale" in the middle of its work, where it has told a progress of 0.5. It is
    // not released here: Cancel alone has to end the step.
    m_parts.Hold("scale");
    model.RunAll();
    ASSERT_TRUE(CountingWorkflow::Until([&] { return model.ProgressKnown(); }));
    EXPECT_EQ(model.Progress(), 0.5);
    EXPECT_EQ(model.RunningStep(), "Scale it");
    EXPECT_EQ(model.Status(), "Scale it…");
    EXPECT_TRUE(model.CanCancel());
    model.Cancel();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(model.Status(), "Cancelled.");
    EXPECT_EQ(View("scale").State, NodeState::NotRun);
    EXPECT_TRUE(model.Idle());
    // Half-way progress is told, but it does not redraw the graph each time.
    EXPECT_GE(model.ProgressUpdates(), 1);
}

TEST_F(WorkflowViewModelTest, NoOtherWorkflowIsChosenWhileBusy) {
    WorkflowViewModel& model = Model(2);
    m_parts.Hold("scale");
    model.RunAll();
    // Ignored without a message, as the run still works on the first workflow. The same call
    // succeeds once the run has settled.
    model.SelectIndex(1);
    EXPECT_EQ(model.SelectedIndex(), 0);
    m_parts.Release();
    ASSERT_TRUE(Settled());
    model.SelectIndex(1);
    EXPECT_EQ(model.SelectedIndex(), 1);
    EXPECT_EQ(View("scale").Look.Text, "Not run"); // the other workflow has not run
}

TEST_F(WorkflowViewModelTest, ToggleSwitchesOnlyOptionalStepsAndChoosesThem) {
    WorkflowViewModel& model = Model();
    model.SetSelectedNodeIdText("result");
    model.Toggle("scale");
    EXPECT_EQ(model.SelectedNodeId(), std::optional<std::string>("scale"));
    EXPECT_FALSE(model.NodeEnabled());
    EXPECT_EQ(model.NodeStateText(), "Off");
    // A step that is not optional is left alone entirely: it is not switched, and the choice does
    // not move to it either.
    model.Toggle("result");
    EXPECT_EQ(model.SelectedNodeId(), std::optional<std::string>("scale"));
    model.Toggle("scale");
    EXPECT_TRUE(model.NodeEnabled());
}

TEST_F(WorkflowViewModelTest, DisposingClearsTheWorkflowsAndDeletesTheScratchFolder) {
    WorkflowViewModel& model = Model();
    model.RunAll();
    ASSERT_TRUE(Settled());
    // Makes sure that there were files to delete, or the folder's absence later would say little.
    ASSERT_GT(CountingWorkflow::FilesIn(m_parts.Scratch()), 0u);
    model.Dispose();
    EXPECT_TRUE(model.Disposed());
    EXPECT_FALSE(std::filesystem::exists(m_parts.Scratch()));
    EXPECT_TRUE(std::filesystem::exists(m_parts.Root()));
}

TEST_F(WorkflowViewModelTest, DisposingDuringAPauseEndsTheRunAndLeavesNothing) {
    WorkflowSetup setup = m_parts.Setup();
    setup.Workflows[0]->Node("scale").PauseBefore = true;
    // Taken before the setup is moved away, so the workflow can still be looked at after the model
    // has let go of it.
    auto flow = setup.Workflows[0];
    m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
    m_model->RunAll();
    ASSERT_TRUE(PausedNow());
    m_model->Dispose();
    // Polled, because the folder may go only once the interrupted run has wound up, which can be
    // after Dispose returns.
    ASSERT_TRUE(CountingWorkflow::Until([&] { return !std::filesystem::exists(m_parts.Scratch()); }));
    EXPECT_EQ(m_parts.Runs("scale"), 0);
    EXPECT_EQ(flow->Node("load").State, NodeState::NotRun); // cleared
    m_model->RunAll(); // a disposed model runs nothing
    EXPECT_FALSE(m_model->Busy());
}

TEST_F(WorkflowViewModelTest, DisposingDuringAStepEndsTheRunAndLeavesNothing) {
    m_parts.Hold("scale");
    WorkflowViewModel& model = Model();
    model.RunAll();
    ASSERT_TRUE(CountingWorkflow::Until([&] { return m_parts.Started("scale"); }));
    // The step is still held and nothing releases it, so destroying the model has to end the run
    // by itself and the folder must still disappear.
    m_model.reset(); // the window went away: the model is destroyed straight after its disposal
    ASSERT_TRUE(CountingWorkflow::Until([&] { return !std::filesystem::exists(m_parts.Scratch()); }));
}

TEST_F(WorkflowViewModelTest, AScratchFolderOutsideTheStoreIsNeverDeleted) {
    WorkflowSetup setup = m_parts.Setup();
    // Puts the permitted root below the scratch folder, so the scratch folder no longer lies
    // inside it and must be left alone.
    setup.TemporaryRoot = m_parts.Scratch() / "elsewhere";
    {
        // The inner block destroys the model before the folder is looked for, since deletion would
        // come with its disposal.
        WorkflowViewModel model(std::move(setup), m_parts.Services());
    }
    EXPECT_TRUE(std::filesystem::exists(m_parts.Scratch()));
}

} // namespace
} // namespace halvorn::app
