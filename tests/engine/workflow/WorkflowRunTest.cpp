/*
 * Checks which step bodies a workflow runs and what it leaves behind when a run ends, stops or
 * fails. The fixture builds a chain of three steps, collects events and pauses, and counts body
 * runs, so a test changes one thing, runs again and compares the counts. Freshness rests on
 * stamps: a step's stamp holds its own settings and the stamps of the steps before it, so a change
 * travels down the chain. Further tests cover updating outputs in place, clearing and sweeping the
 * cache folder, the text form of options and the order of upstream steps.
 */
#include "workflow/graph/Workflow.h"

#include "WorkflowGraph.h"
#include "common/OperationErrors.h"
#include "common/NumberCulture.h"
#include "edit/CropOptions.h"
#include "mosaic/MosaicResult.h"
#include "process/GradientOptions.h"
#include "support/TempDir.h"
#include "workflow/graph/WorkflowException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

namespace halvorn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::GraphParts;

// Options with one number; the text ends up in the step's stamp, so another Amount gives another
// stamp. An Amount of 1 reads "Blur { Amount = 1.000000 }".
struct Blur {
    double Amount = 1;
    std::string ToString() const { return "Blur { Amount = " + std::to_string(Amount) + " }"; }
};

// A source "a", an optional tool step "b" (bxt) on it and a result "c" on "b".
class WorkflowRun : public ::testing::Test {
protected:
    // The edges make the chain a, b, c. With the factors 2 and 3, a pixel of 100 in "a" is 200
    // after "b" and 600 after "c".
    WorkflowRun() : workflow(tools) {
        workflow.Folder = folder.Path() / "cache";
        workflow.ResultId = "c";
        workflow.Nodes.push_back(parts.Source("a", 100));
        WorkNode b = parts.Scale("b", "a", 2);
        b.Tool = "bxt";
        b.Kind = NodeKind::Tool;
        b.Optional = true;
        b.Options = StepOptions::Of(Blur{});
        workflow.Nodes.push_back(b);
        WorkNode c = parts.Scale("c", "b", 3);
        c.Kind = NodeKind::Result;
        workflow.Nodes.push_back(c);
        tools.Runnable["bxt"] = true;
    }

    // The call comes back, or throws, when the run is over, so tests read states and events
    // straight after it. The empty argument is the stop token, and the pause callback is read from
    // the member at the time of the call, so a test may replace it first.
    void Run(const std::string& target, bool review = false) {
        workflow.RunAsync(target, [this](const NodeEvent& e) { events.push_back(e); }, {}, pause, review);
    }

    std::vector<std::string> Paused;
    // Records the pause and answers whether to go on: false, for an id in stopAt, stops the run
    // with Cancelled.
    Workflow::PauseCallback pause = [this](const WorkNode& node, Workflow::PausePoint point) {
        Paused.push_back(node.Id + (point == Workflow::PausePoint::After ? " after" : " before"));
        return !stopAt.contains(node.Id);
    };
    std::set<std::string> stopAt;
    // Members are destroyed in reverse order, so the workflow goes before the parts its step
    // bodies point to, before the tools it was given and before the folder that holds its cache.
    testing::TempDir folder;
    testing::FakeStepTools tools;
    GraphParts parts;
    Workflow workflow;
    std::vector<NodeEvent> events;
};

// "c" lies behind the target, so it stays NotRun. A status message comes as an event with fraction
// -1, which keeps it apart from real progress between 0 and 1.
TEST_F(WorkflowRun, RunsWhatTheTargetNeedsInOrderAndReportsEachStep) {
    Run("b");
    EXPECT_EQ(parts.Runs, (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
    EXPECT_EQ(workflow.Node("c").State, NodeState::NotRun);
    EXPECT_THAT(GraphParts::Texts(events),
                ElementsAre("a Running 0.000000 ", "a Done 1.000000 ", "b Running 0.000000 ", "b Running 0.500000 ",
                            "b Running -1.000000 scaling", "b Done 1.000000 "));
    const WorkNode& b = workflow.Node("b");
    EXPECT_EQ(b.Note, "scaled");
    ASSERT_TRUE(b.Outputs.has_value());
    const auto& main = b.Outputs->at("main");
    EXPECT_EQ(main->Label(), "a · scaled");
    // The run has moved the picture out of memory into the cache folder, and GetPlanes still gives
    // its values: pixel 1 is 100 * 2.
    EXPECT_FALSE(main->InMemory());
    EXPECT_EQ(main->GetPlanes()[0][1], 200.0f);
    EXPECT_TRUE(workflow.IsFresh(b));
}

// The first run stamps all three steps. Nothing that goes into the stamps changes before the
// second run, so the counts stay at 1 and not even the target sends an event.
TEST_F(WorkflowRun, AFreshTargetRunsNothingAndReportsNothing) {
    Run("c");
    events.clear();
    Run("c");
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(parts.Runs, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
}

// A review name on the step does nothing by itself; the run has to be started with the review flag
// too. With both, the target pauses and its body runs again although it is fresh, while "a" and
// "b" keep their results.
TEST_F(WorkflowRun, AReviewRunsAFreshTargetAgainAfterItsPause) {
    workflow.Node("c").Review = "crop";
    Run("c");
    EXPECT_THAT(Paused, IsEmpty());
    Run("c", true);
    EXPECT_THAT(Paused, ElementsAre("c before"));
    EXPECT_EQ(parts.Runs, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 2}}));
    // Without a review of its own the target is not forced.
    workflow.Node("c").Review.reset();
    Run("c", true);
    EXPECT_EQ(parts.Runs["c"], 2);
}

// One row of flags with the pauses expected from them. PrintTo makes a failure show the row's
// name.
struct PauseCase {
    const char* Name;
    std::string Target;
    bool PauseBeforeB;
    bool PauseAfterB;
    bool Review;
    std::vector<std::string> Paused;
    friend void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.Name; }
};

class WorkflowPauses : public WorkflowRun, public ::testing::WithParamInterface<PauseCase> {};

// Step "b" has a review name in all rows, so whether a review pause comes depends on the flag
// given to Run and on "b" being the target.
TEST_P(WorkflowPauses, PauseWhereTheFlagsAndTheTargetSay) {
    const PauseCase& c = GetParam();
    workflow.Node("b").PauseBefore = c.PauseBeforeB;
    workflow.Node("b").PauseAfter = c.PauseAfterB;
    workflow.Node("b").Review = "tool";
    Run(c.Target, c.Review);
    EXPECT_EQ(Paused, c.Paused);
}

// The pause flags count for steps before the target: with target "c" both flags on "b" work, with
// target "b" neither does. In NeverAfterTheTarget the one pause, "b before", comes from the review
// and not from PauseAfter.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkflowPauses,
    ::testing::Values(PauseCase{"BeforeAnUpstreamStep", "c", true, false, false, {"b before"}},
                      PauseCase{"NotBeforeTheTarget", "b", true, false, false, {}},
                      PauseCase{"BeforeTheTargetForReview", "b", true, false, true, {"b before"}},
                      PauseCase{"AfterAnUpstreamStep", "c", false, true, false, {"b after"}},
                      PauseCase{"NeverAfterTheTarget", "b", false, true, true, {"b before"}},
                      PauseCase{"BeforeAndAfter", "c", true, true, false, {"b before", "b after"}}),
    [](const auto& info) { return info.param.Name; });

// Stopping before "b" leaves it unrun and unstamped. Stopping after it keeps the finished work:
// the step is Done and has its stamp. The message names the step by its title, not its id.
TEST_F(WorkflowRun, StoppingAtAPauseLeavesTheStepAsItWas) {
    struct Case {
        const char* Name;
        bool Before;
        std::string Message;
        NodeState State;
        bool Stamped;
    };
    for (const Case& c : {Case{"before", true, "Stopped before Scale b.", NodeState::NotRun, false},
                          Case{"after", false, "Stopped after Scale b.", NodeState::Done, true}}) {
        SCOPED_TRACE(c.Name);
        // The second pass needs "b" to run again from nothing; without this it would start from
        // the states and results the first pass left.
        workflow.Clear();
        workflow.Node("b").PauseBefore = c.Before;
        workflow.Node("b").PauseAfter = !c.Before;
        stopAt = {"b"};
        try {
            Run("c");
            ADD_FAILURE() << "the run went on";
        } catch (const Cancelled& stop) {
            EXPECT_STREQ(stop.what(), c.Message.c_str());
        }
        EXPECT_EQ(workflow.Node("b").State, c.State);
        EXPECT_EQ(workflow.Node("b").Stamp.has_value(), c.Stamped);
        EXPECT_EQ(workflow.Node("c").State, NodeState::NotRun);
    }
}

// The stored stamp equals one computed after the run, so it was taken from the options as they
// were after the pause. Taken before it, the stamp would still say Amount = 1 and the step would
// look stale at once.
TEST_F(WorkflowRun, OptionsChangedDuringAPauseRunAndAreStamped) {
    workflow.Node("b").PauseBefore = true;
    pause = [this](const WorkNode&, Workflow::PausePoint) {
        workflow.Node("b").Options = StepOptions::Of(Blur{.Amount = 5});
        return true;
    };
    Run("c");
    EXPECT_EQ(workflow.Node("b").Stamp, workflow.StampOf(workflow.Node("b")));
    EXPECT_NE(workflow.Node("b").Stamp->find("Amount = 5"), std::string::npos);
}

// The input on "in" leaves as "main" and other inputs keep their port names, so later steps find
// what they ask for. The same picture objects are handed on, not copies. A step that is off does
// not pause and its body does not run.
TEST_F(WorkflowRun, ASwitchedOffStepPassesItsInputsOnWithAnEmptyNote) {
    WorkNode& b = workflow.Node("b");
    b.Enabled = false;
    b.SetInput("stars", Edge{.From = "a", .Port = "main"});
    b.PauseBefore = true;
    Run("b");
    const WorkNode& done = workflow.Node("b");
    EXPECT_EQ(done.State, NodeState::Skipped);
    EXPECT_EQ(done.Note, "");
    EXPECT_THAT(Paused, IsEmpty());
    EXPECT_EQ(parts.Runs.count("b"), 0u);
    const auto& aMain = workflow.Node("a").Outputs->at("main");
    EXPECT_EQ(done.Outputs->at("main"), aMain);
    EXPECT_EQ(done.Outputs->at("stars"), aMain);
    EXPECT_EQ(done.Outputs->size(), 2u);
}

// The step is passed over before its pause is asked for, and the note is "skipped: " followed by
// the text from Missing.
TEST_F(WorkflowRun, AnOptionalToolThatCannotRunIsSkippedWithTheRoutingsMessage) {
    tools.Runnable["bxt"] = false;
    workflow.Node("b").PauseBefore = true;
    Run("c");
    EXPECT_THAT(Paused, IsEmpty());
    EXPECT_EQ(workflow.Node("b").State, NodeState::Skipped);
    EXPECT_EQ(workflow.Node("b").Note, "skipped: bxt is not installed");
    // Switching the step off changes its stamp, so the next run comes to it again and replaces the
    // note, although the tool still cannot run.
    workflow.Node("b").Enabled = false;
    Run("c");
    EXPECT_EQ(workflow.Node("b").Note, "");
}

// A tool step with a built-in way does that instead when its program cannot run here, and runs its program when
// it can: it is never passed over for want of a program.
TEST_F(WorkflowRun, AToolStepWithABuiltInWayRunsItWhenItsProgramCannotRun) {
    int builtIn = 0;
    workflow.Node("b").BuiltIn = [&builtIn](NodeRun& run, const StepOptions&) {
        ++builtIn;
        run.Note = "built-in";
        return PictureMap{{"main", run.Inputs.at("in")}};
    };
    struct Case {
        bool Runnable;
        int BuiltInRuns;
        const char* Note;
    };
    // The first pass uses the built-in body and the second the Scale body, which sets the note
    // "scaled"; the built-in count therefore stays at 1.
    for (const Case& c : {Case{false, 1, "built-in"}, Case{true, 1, "scaled"}}) {
        tools.Runnable["bxt"] = c.Runnable;
        workflow.Node("b").Revision += 1; // run again
        EXPECT_FALSE(workflow.CannotRun(workflow.Node("b"))) << c.Runnable;
        EXPECT_EQ(workflow.RunsBuiltIn(workflow.Node("b")), !c.Runnable);
        Run("c");
        EXPECT_EQ(workflow.Node("b").State, NodeState::Done) << c.Runnable;
        EXPECT_EQ(builtIn, c.BuiltInRuns) << c.Runnable;
        EXPECT_EQ(workflow.Node("b").Note, c.Note) << c.Runnable;
    }
}

// For the tool "sxt" a skipped step does not hand on the same object, as others do. It gives a new
// picture with equal planes and label plus the number withStars = 1, itself written to the cache.
// The picture of "a" must not gain that number, since other steps may read it.
TEST_F(WorkflowRun, ASkippedStarRemovalMarksThePictureAsStillHoldingItsStars) {
    WorkNode& b = workflow.Node("b");
    b.Tool = "sxt";
    b.Enabled = false;
    Run("b");
    const auto& aMain = workflow.Node("a").Outputs->at("main");
    const auto& bMain = workflow.Node("b").Outputs->at("main");
    EXPECT_NE(bMain, aMain);
    EXPECT_EQ(bMain->Numbers().at("withStars"), 1.0);
    EXPECT_FALSE(bMain->InMemory());
    EXPECT_FALSE(aMain->Numbers().contains("withStars"));
    EXPECT_EQ(bMain->GetPlanes(), aMain->GetPlanes());
    EXPECT_EQ(bMain->Label(), aMain->Label());

    // A picture that already says so is passed on as it is.
    workflow.Node("a").Run = [](NodeRun&, const StepOptions&) {
        // The value here is 0, so it is the presence of the entry that counts, not its being 1.
        return PictureMap{{"main", GraphParts::Picture("a", 1, false, {{"withStars", 0.0}})}};
    };
    // A step's body is not part of its stamp, so replacing the body leaves "a" fresh. The raised
    // revision is what makes it run again.
    workflow.Node("a").Revision = 1;
    Run("b");
    EXPECT_EQ(workflow.Node("b").Outputs->at("main"), workflow.Node("a").Outputs->at("main"));
}

// The stamp of "c" contains that of "b", so both go stale while "a" stays fresh. In the second run
// "b" passes its input on without running its body, which leaves its count at 1, and "c" goes to
// 2.
TEST_F(WorkflowRun, SwitchingAStepOffMakesItAndLaterStepsRunAgain) {
    Run("c");
    const std::string before = workflow.StampOf(workflow.Node("b"));
    workflow.Node("b").Enabled = false;
    EXPECT_NE(workflow.StampOf(workflow.Node("b")), before);
    EXPECT_FALSE(workflow.IsFresh(workflow.Node("b")));
    EXPECT_FALSE(workflow.IsFresh(workflow.Node("c")));
    EXPECT_TRUE(workflow.IsFresh(workflow.Node("a")));
    Run("c");
    EXPECT_EQ(parts.Runs, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 2}}));
}

// The parts are the id, on or off, the options text, the revision, the program for a tool step,
// and for an input its port, the stamp of the step it comes from and that step's port. A tool that
// cannot run gives "none", so installing it later makes the step stale.
TEST_F(WorkflowRun, StampsNameOptionsRevisionProgramAndUpstreamStamps) {
    EXPECT_EQ(workflow.StampOf(workflow.Node("b")), "b|on|Blur { Amount = 1.000000 }|rev=0|Program-bxt|in=:main");
    tools.Runnable["bxt"] = false;
    EXPECT_EQ(workflow.StampOf(workflow.Node("b")), "b|on|Blur { Amount = 1.000000 }|rev=0|none|in=:main");
    // Before this run "a" had no stamp, which left "in=:main". Now its stamp, "a|on||rev=0",
    // stands between the equals sign and the port; the two bars together are its empty options.
    Run("b");
    EXPECT_EQ(workflow.StampOf(workflow.Node("b")),
              "b|on|Blur { Amount = 1.000000 }|rev=0|none|in=a|on||rev=0:main");
}

// The optional "b" is skipped with an empty but present output map. The required "c" then fails
// while its inputs are gathered, before its body, so it stays NotRun, and the message names "b",
// the step that gave nothing, without a prefix for "c".
TEST_F(WorkflowRun, AMissingInPictureEmptiesAnOptionalStepAndFailsTheNextRequiredOne) {
    workflow.Node("a").Run = [](NodeRun&, const StepOptions&) { return PictureMap{}; };
    workflow.Node("c").Kind = NodeKind::Process;
    try {
        Run("c");
        ADD_FAILURE() << "the run went on";
    } catch (const InvalidOperation& error) {
        EXPECT_STREQ(error.what(), "'Scale b' gave no picture.");
    }
    EXPECT_EQ(workflow.Node("b").State, NodeState::Skipped);
    EXPECT_THAT(*workflow.Node("b").Outputs, IsEmpty());
    EXPECT_EQ(workflow.Node("c").State, NodeState::NotRun);
}

// InputsOf does not run missing steps, it refuses. A step that exists is named by its title; for
// an unknown one there is just the id to name.
TEST_F(WorkflowRun, GatheringFromAStepThatHasNotRunNamesIt) {
    EXPECT_THAT([&] { workflow.InputsOf(workflow.Node("c")); },
                ::testing::ThrowsMessage<InvalidOperation>(::testing::StrEq("'Scale b' has not run.")));
    EXPECT_THAT([&] { workflow.Node("zz"); },
                ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq("The workflow has no step 'zz'.")));
}

// One way for a body to fail, the message the user should get, and whether the failure counts as
// internal and is therefore logged.
struct FailureCase {
    const char* Name;
    std::function<void()> Fail;
    std::string Message;
    bool Internal;
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Name; }
};

class WorkflowFailures : public WorkflowRun, public ::testing::WithParamInterface<FailureCase> {};

// The log callback is given at construction, so this needs a workflow of its own. It takes the
// fixture's steps and folder, and then the finished "a", so that the run goes straight to "b".
TEST_P(WorkflowFailures, AFailedStepHasItsMessageAndNoOutputsAndEndsTheRun) {
    const FailureCase& c = GetParam();
    std::vector<std::string> logged;
    Workflow logging(tools, [&](std::string_view text) { logged.emplace_back(text); });
    logging.Folder = workflow.Folder;
    logging.Nodes = workflow.Nodes;
    Run("b");
    logging.Nodes[1].Run = [&](NodeRun&, const StepOptions&) -> PictureMap {
        // Fail throws in all rows, so the return below it just satisfies the lambda's return type.
        c.Fail();
        return {};
    };
    logging.Nodes[0] = workflow.Node("a");
    // The step starts with outputs from an earlier run, so finding none afterwards shows that the
    // failure removed them.
    logging.Nodes[1].Outputs = workflow.Node("b").Outputs;
    logging.Nodes[1].Revision = 1;
    try {
        logging.RunAsync("c", [this](const NodeEvent& e) { events.push_back(e); }, {}, {}, false);
        ADD_FAILURE() << "the run went on";
    } catch (const WorkflowException& error) {
        EXPECT_EQ(error.NodeId(), "b");
        // The exception puts the title in front, as in "Scale b: Bad radius."; the step's Error
        // and the last event hold the bare message.
        EXPECT_EQ(std::string(error.what()), "Scale b: " + c.Message);
    }
    const WorkNode& b = logging.Node("b");
    EXPECT_EQ(b.State, NodeState::Failed);
    EXPECT_EQ(b.Error, c.Message);
    EXPECT_FALSE(b.Outputs.has_value());
    EXPECT_EQ(events.back(), (NodeEvent{.NodeId = "b", .State = NodeState::Failed, .Fraction = 0, .Text = c.Message}));
    EXPECT_EQ(logged.size(), c.Internal ? 1u : 0u);
}

// The first three kinds carry a message meant for the user and are not logged; the others are
// logged once. std::invalid_argument derives from std::logic_error, so Argument and Logic show
// that the narrower type must be told apart first. The thrown 42 has no message, so it gets a
// fixed text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WorkflowFailures,
    ::testing::Values(
        FailureCase{"InvalidOperation", [] { throw InvalidOperation("Too little sky."); }, "Too little sky.", false},
        FailureCase{"ToolError", [] { throw ToolError("The tool crashed."); }, "The tool crashed.", false},
        FailureCase{"Argument", [] { throw std::invalid_argument("Bad radius."); }, "Bad radius.", false},
        FailureCase{"Other", [] { throw std::runtime_error("Broken invariant."); }, "Broken invariant.", true},
        FailureCase{"Logic", [] { throw std::logic_error("Unreachable."); }, "Unreachable.", true},
        FailureCase{"NotAnException", [] { throw 42; }, "The step failed with an unknown error.", true}),
    [](const auto& info) { return info.param.Name; });

// A cancelled step keeps its older outputs but loses its stamp, so it counts as not run and the
// old pictures cannot pass for fresh ones. "c" goes stale with it.
TEST_F(WorkflowRun, CancellingDuringABodyLeavesTheStepNotRunWithinASecond) {
    Run("c");
    const auto older = workflow.Node("b").Outputs;
    // After the full run above all steps are fresh; without the new revision the waiting body
    // would not be reached.
    workflow.Node("b").Revision = 1;
    events.clear();
    std::stop_source stop;
    std::atomic<bool> started = false;
    workflow.Node("b").Run = [&](NodeRun& run, const StepOptions&) -> PictureMap {
        started = true;
        while (!run.Token.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        throw Cancelled();
    };
    // The stop is asked for after the body has started. An earlier request could end the run
    // before "b", and the test would not cover a stop inside a body.
    std::thread stopper([&] {
        while (!started) {
            std::this_thread::yield();
        }
        stop.request_stop();
    });
    EXPECT_THROW(workflow.RunAsync("c", [this](const NodeEvent& e) { events.push_back(e); }, stop.get_token(), {},
                                   false),
                 Cancelled);
    // The thread refers to the locals started and stop, and a std::thread that is destroyed while
    // still joinable ends the program.
    stopper.join();
    EXPECT_EQ(workflow.Node("b").State, NodeState::NotRun);
    EXPECT_FALSE(workflow.Node("b").Stamp.has_value());
    EXPECT_EQ(workflow.Node("b").Outputs, older);
    EXPECT_FALSE(workflow.IsFresh(workflow.Node("c")));
    EXPECT_EQ(events.back(), (NodeEvent{.NodeId = "b", .State = NodeState::NotRun, .Fraction = 0, .Text = "Cancelled"}));
    // A ".part" file is a picture still being written, so none may remain after a cancelled run.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(workflow.Folder)) {
        EXPECT_NE(entry.path().extension(), ".part");
    }
}

TEST_F(WorkflowRun, ClearDeletesEachCacheFileOnceAndKeepsNotesAndErrors) {
    workflow.Node("b").Enabled = false; // b hands a's picture on: one object, two steps
    Run("c");
    const auto shared = workflow.Node("a").Outputs->at("main");
    ASSERT_EQ(workflow.Node("b").Outputs->at("main"), shared);
    // The path is copied out before Clear, so the test can still look for the file when the
    // picture's cache is gone.
    const auto path = *shared->CachePath();
    workflow.Node("c").Error = "old";
    workflow.Clear();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(workflow.Folder));
    for (const WorkNode& node : workflow.Nodes) {
        EXPECT_EQ(node.State, NodeState::NotRun);
        EXPECT_FALSE(node.Outputs.has_value());
        EXPECT_FALSE(node.Stamp.has_value());
    }
    // Clear resets the state, outputs and stamp, but the texts of the last run stay readable.
    EXPECT_EQ(workflow.Node("c").Note, "scaled");
    EXPECT_EQ(workflow.Node("c").Error, "old");
}

// There is no picture to change, so the four values, which would not fit a 32 by 32 picture, are
// not refused and nothing is written: the cache folder is not even created. The options and note
// are taken over and the revision goes from 0 to 1.
TEST_F(WorkflowRun, UpdatingAStepThatNeverRanChangesOnlyItsSettings) {
    workflow.UpdateOutputInPlace("b", {std::vector<float>(4, 1.0f)}, StepOptions::Of(Blur{.Amount = 2}), "tuned");
    const WorkNode& b = workflow.Node("b");
    EXPECT_EQ(b.Revision, 1);
    EXPECT_EQ(b.Note, "tuned");
    EXPECT_EQ(b.Options, StepOptions::Of(Blur{.Amount = 2}));
    EXPECT_FALSE(b.Outputs.has_value());
    EXPECT_FALSE(b.Stamp.has_value());
    EXPECT_FALSE(std::filesystem::exists(workflow.Folder));
}

// The picture object is changed in place, so the pointer taken before the update reads the new
// value. The step's stamp is renewed with it: "b" stays fresh and keeps the edit instead of
// running again, while "c" was stamped with the older one and runs. Its first pixel is then 42 * 3
// = 126. The two nullopt arguments leave options and note alone.
TEST_F(WorkflowRun, UpdatingAnOutputKeepsTheStepFreshAndMakesLaterStepsStale) {
    Run("c");
    const auto main = workflow.Node("b").Outputs->at("main");
    auto planes = main->GetPlanes();
    planes[0][0] = 42;
    workflow.UpdateOutputInPlace("b", planes, std::nullopt, std::nullopt);
    EXPECT_EQ(main->GetPlanes()[0][0], 42.0f);
    EXPECT_TRUE(workflow.IsFresh(workflow.Node("b")));
    EXPECT_FALSE(workflow.IsFresh(workflow.Node("c")));
    Run("c");
    EXPECT_EQ(parts.Runs, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 2}}));
    EXPECT_EQ(workflow.Node("c").Outputs->at("main")->GetPlanes()[0][0], 126.0f);
}

// A picture can carry the mosaic it was made from, and the two must show the same planes. The
// update puts a new result in place of the old one, with the new planes and the same summary and
// layout.
TEST_F(WorkflowRun, UpdatingAMosaicPictureGivesItsKeptMosaicTheNewPlanes) {
    Run("b");
    const auto main = workflow.Node("b").Outputs->at("main");
    auto layout = std::make_shared<MosaicLayout>();
    main->KeepMosaic(std::make_shared<const MosaicResult>(MosaicResult{.Planes = main->GetPlanes(),
                                                                       .Width = main->Width(),
                                                                       .Height = main->Height(),
                                                                       .Plate = {},
                                                                       .Layout = layout,
                                                                       .Summary = "2 panels",
                                                                       .WarpedPanels = {},
                                                                       .SourceRects = {}}));
    const auto before = main->Mosaic();
    auto planes = main->GetPlanes();
    planes[0][1] = 7;
    workflow.UpdateOutputInPlace("b", planes, std::nullopt, std::nullopt);
    ASSERT_TRUE(main->Mosaic());
    EXPECT_NE(main->Mosaic(), before);
    EXPECT_EQ(main->Mosaic()->Planes, planes);
    EXPECT_EQ(main->Mosaic()->Summary, "2 panels");
    EXPECT_EQ(main->Mosaic()->Layout, layout);
    // The earlier result is a value of its own: whoever still holds it keeps the planes it had.
    EXPECT_NE(before->Planes, planes);
    // Planes that do not fit are refused, and the mosaic stays as the picture still is.
    EXPECT_ANY_THROW(workflow.UpdateOutputInPlace("b", {std::vector<float>(3, 1.0f)}, std::nullopt, std::nullopt));
    EXPECT_EQ(main->Mosaic()->Planes, planes);
    // Clear also drops the kept mosaic, even though this test still holds the picture.
    workflow.Clear();
    EXPECT_EQ(main->Mosaic(), nullptr);
}

// The first 32 values, the top row, are NaN and stand for an empty border. NaN is not equal to
// itself, so the comparison at the end holds just when neither way gives NaN back and both read
// the border as the same ordinary numbers.
TEST_F(WorkflowRun, AStepGivesTheSameResultOnASpilledAndAHeldPictureWithEmptyBorders) {
    auto planes = GraphParts::Picture("a", 10)->GetPlanes();
    for (int i = 0; i < 32; ++i) {
        planes[0][i] = std::nanf("");
    }
    workflow.Node("a").Run = [&](NodeRun&, const StepOptions&) {
        return PictureMap{{"main", WorkPicture::Of("a", planes, 32, 32, false)}};
    };
    Run("b");
    const auto throughCache = workflow.Node("b").Outputs->at("main")->GetPlanes();
    // The body is called by hand on a picture still in memory, without the workflow and its cache.
    // Scale's body calls Progress and Status, so both need something callable even though nothing
    // listens.
    NodeRun direct{.Inputs = {{"in", WorkPicture::Of("a", planes, 32, 32, false)}},
                   .Progress = [](double) {},
                   .Status = [](std::string_view) {},
                   .Note = {},
                   .Token = {}};
    const auto held = workflow.Node("b").Run(direct, {}).at("main")->GetPlanes();
    EXPECT_EQ(throughCache, held);
}

// Both calls get the same step and the same inputs, so the crop options alone make the difference.
TEST_F(WorkflowRun, ACropTakesNoReferenceCurve) {
    Run("b");
    const PictureMap inputs = workflow.InputsOf(workflow.Node("c"));
    EXPECT_TRUE(workflow.ReferenceCurve(workflow.Node("c"), inputs).has_value());
    workflow.Node("c").Options = StepOptions::Of(CropOptions{});
    EXPECT_FALSE(workflow.ReferenceCurve(workflow.Node("c"), inputs).has_value());
}

TEST(WorkflowFolder, SweepingRemovesOnlyPartFiles) {
    testing::TempDir folder;
    for (const char* name : {"0123456789ab.fits", "0123456789ab.fits.part", "other.part", "notes.txt"}) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the sweep.
        std::ofstream(folder / name) << "x";
    }
    Workflow::SweepFolder(folder.Path());
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{"0123456789ab.fits", "notes.txt"}));
    Workflow::SweepFolder(folder / "absent"); // nothing to sweep is not an error
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

// The text form follows the given culture, and two options with equal values but different number
// formats compare as unequal. As gives null when asked for a type other than the one held.
TEST(StepOptions, TheTextFormWritesNumbersInTheUsersFormat) {
    NumberCulture comma;
    comma.DecimalSeparator = ",";
    const StepOptions options = StepOptions::Of(GradientOptions{}, comma);
    EXPECT_NE(options.Text().find("Smoothing = 0,3"), std::string::npos) << options.Text();
    EXPECT_NE(options.As<GradientOptions>(), nullptr);
    EXPECT_EQ(options.As<CropOptions>(), nullptr);
    EXPECT_NE(options, StepOptions::Of(GradientOptions{}, NumberCulture::Invariant()));
    EXPECT_EQ(StepOptions{}, StepOptions{});
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

TEST(WorkflowGraph, UpstreamGivesEachNeededStepOnceInTheWorkflowsOrder) {
    testing::FakeStepTools tools;
    testing::GraphParts parts;
    Workflow workflow(tools);
    // a and b feed c and d; e takes c and d: a diamond, and f that e does not need.
    workflow.Nodes.push_back(parts.Source("a", 1));
    workflow.Nodes.push_back(parts.Source("f", 1));
    workflow.Nodes.push_back(parts.Scale("c", "a", 2));
    workflow.Nodes.push_back(parts.Scale("d", "a", 3));
    WorkNode e = parts.Scale("e", "d", 1);
    e.SetInput("other", Edge{.From = "c", .Port = "main"});
    workflow.Nodes.push_back(e);
    std::vector<std::string> ids;
    for (const WorkNode* node : workflow.Upstream("e")) {
        ids.push_back(node->Id);
    }
    // "a" is reached through both "c" and "d" but listed once, and the target comes with its
    // upstream steps. "c" stands before "d" although "d" is the first input of "e": the order is
    // that of Nodes, not of the edges.
    EXPECT_THAT(ids, ElementsAre("a", "c", "d", "e"));
    // The edge now points to an id that no step has. The walk throws instead of leaving that
    // branch out, so a broken graph shows before anything runs.
    workflow.Node("d").SetInput("in", Edge{.From = "gone", .Port = "main"});
    EXPECT_THROW(workflow.Upstream("e"), std::invalid_argument);
}

} // namespace
} // namespace halvorn
