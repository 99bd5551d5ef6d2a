/*
 * Checks the way from a workflow's result to the editor: a click runs the steps that are not
 * fresh, reads the result back from its cache file and asks the editor to open it. The editor is a
 * fake behind a port of three functions, which records the request and leaves the answer to the
 * test. A test therefore clicks, waits until the editor was asked, inspects the source and then
 * answers. Until that answer the model counts as opening, and the status text and the button
 * follow from it.
 */
#include "viewmodels/workflow/WorkflowEditorHandOff.h"

#include "CountingWorkflow.h"
#include "edit/StarStretchOptions.h"
#include "viewmodels/workflow/WorkflowViewModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using testing::CountingWorkflow;

// Used as the settings of the star stretch step and again to work out the look expected in the
// editor, so the two cannot drift apart.
const StarStretchOptions Stretch{.Brightness = 0.15, .Saturation = 1.2, .CoreSoftness = 0.65, .Strength = 1.0};

// What the hand-off asked of the editor: the sources it opened, how often it raised the editor, and the answer to
// the opening still to come.
struct FakeEditor {
    std::vector<EditorSource> Opened;
    int Raised = 0;
    bool Open = false;
    std::function<void(bool)> Pending;

    // The functions hold a pointer to this object, so it has to stay in place for as long as a
    // hand-off uses the port.
    WorkflowEditorHandOff::EditorPort Port() {
        return {.IsOpen = [this] { return Open; },
                .Raise = [this] { ++Raised; },
                .Open = [this](EditorSource source, std::function<void(bool)> opened) {
                    Opened.push_back(std::move(source));
                    Pending = std::move(opened);
                }};
    }
    void Answer(bool shown) {
        // The open state is set before the callback runs, so a hand-off that asks IsOpen from
        // within it gets the new state.
        Open = shown;
        // Pending is emptied before the call, so an opening requested from within the callback
        // would not be wiped out, and UntilAsked does not mistake the old one for new. An opening
        // has to be pending, as calling an empty function throws.
        std::exchange(Pending, {})(shown);
    }
};

// The counting workflow with a star stretch step before its result, whose result gives the finished picture (with
// its sky references, when told) and, when told, a stars layer.
class WorkflowEditorHandOffTest : public ::testing::Test {
protected:
    void Make(bool withStars = true, bool withReferences = true) {
        WorkflowSetup setup = m_parts.Setup();
        setup.StackFiles = [] { return std::vector<std::filesystem::path>{"/stacks/m31_L.fits", "/stacks/m31_R.fits"}; };
        Workflow& flow = *setup.Workflows[0];
        WorkNode stretch;
        stretch.Id = "stars";
        stretch.Title = "Stretch the stars";
        stretch.Kind = NodeKind::Process;
        stretch.Optional = true;
        stretch.Options = StepOptions::Of(Stretch);
        stretch.SetInput("in", Edge{.From = "scale", .Port = "main"});
        // This picture is 4 by 4 while the result's are 3 by 2, so the sizes show which step a
        // picture in the editor came from.
        stretch.Run = [](NodeRun&, const StepOptions&) {
            return PictureMap{{"main", WorkPicture::Of("stars", {std::vector<float>(16, 0.5f)}, 4, 4, false)}};
        };
        flow.Nodes.insert(flow.Nodes.end() - 1, std::move(stretch));
        // Looked up only after the insertion, which may move the nodes and would leave an earlier
        // reference dangling.
        WorkNode& result = flow.Node("result");
        result.SetInput("in", Edge{.From = "stars", .Port = "main"});
        // The flags are captured by value because the function runs long after Make has returned.
        result.Run = [withStars, withReferences](NodeRun&, const StepOptions&) {
            const WorkPicture::NumberMap numbers =
                withReferences ? WorkPicture::NumberMap{{"sky_ref_sig", 0.002}, {"sky_ref_peak", 0.05}}
                               : WorkPicture::NumberMap{};
            PictureMap outputs{{"sky", WorkPicture::Of("sky", {std::vector<float>(6, 0.25f)}, 3, 2, false, numbers)}};
            if (withStars) {
                outputs["stars"] = WorkPicture::Of("stars", {std::vector<float>(6, 0.75f)}, 3, 2, true);
            }
            return outputs;
        };
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
        m_handOff = std::make_unique<WorkflowEditorHandOff>(*m_model, m_editor.Port());
    }
    // Also ends when the opening is over without the editor being asked, so a failure does not
    // have to wait for a timeout. True alone does not prove a request; the tests check Opened
    // next.
    bool UntilAsked() {
        return CountingWorkflow::Until([this] { return static_cast<bool>(m_editor.Pending) || !m_model->OpeningEditor(); });
    }
    // Not being busy can also mean that the run failed, so the result has to be ready as well.
    bool RunToTheResult() {
        m_model->RunAll();
        return CountingWorkflow::Until([this] { return !m_model->Busy(); }) && m_model->ResultReady();
    }

    CountingWorkflow m_parts;
    FakeEditor m_editor;
    std::unique_ptr<WorkflowViewModel> m_model;
    std::unique_ptr<WorkflowEditorHandOff> m_handOff;
};

TEST_F(WorkflowEditorHandOffTest, RunsWhatIsNotFreshThenOpensTheResultWithItsStarsAndTheirLook) {
    Make();
    ASSERT_FALSE(m_model->ResultReady());
    ASSERT_TRUE(m_model->CanOpenEditor() == false) << "the steps before the result have not run";
    // Called directly although the button is off: the hand-off itself runs the missing steps, and
    // the result is ready by the time the editor is asked.
    m_handOff->OnOpenEditor();
    EXPECT_FALSE(m_model->CanOpenEditor()) << "the button is off while the editor opens";
    ASSERT_TRUE(UntilAsked());
    ASSERT_EQ(m_editor.Opened.size(), 1u);
    EXPECT_EQ(m_model->Status(), QString::fromUtf8(WorkflowEditorHandOff::OpeningText));
    EXPECT_TRUE(m_model->ResultReady());

    const EditorSource& source = m_editor.Opened[0];
    EXPECT_EQ(source.Title, "M 31 · Workflow 0");
    // Lists the titles of the steps before the result; the result's own title is left out.
    EXPECT_EQ(source.Detail, "Load the stack · Scale it · Stretch the stars");
    // The characters between the words, such as the space, dot and space before "Workflow", shrink
    // to one underscore.
    EXPECT_EQ(source.FileStem, "M_31_Workflow_0");
    EXPECT_EQ(source.Picture.Width, 3);
    EXPECT_EQ(source.Picture.Height, 2);
    ASSERT_EQ(source.Picture.Planes.size(), 1u);
    EXPECT_EQ(source.Picture.Planes[0], std::vector<float>(6, 0.25f)) << "read back from the cache file";
    ASSERT_TRUE(source.Stars.has_value());
    EXPECT_EQ(source.Stars->Planes[0], std::vector<float>(6, 0.75f));
    EXPECT_EQ(source.StarsLabel, "the workflow");
    EXPECT_EQ(source.InitialStarsLook, Stretch.ToLayerLook());
    EXPECT_EQ(source.InitialLook, LayerLook::Default(LayerKind::Sky));
    EXPECT_TRUE(source.FitFullResolution);
    EXPECT_EQ(source.Inputs, (std::vector<std::string>{"/stacks/m31_L.fits", "/stacks/m31_R.fits"}));
    EXPECT_EQ(source.Kind, "picture");
    EXPECT_EQ(source.TemporaryDirectory, m_parts.Scratch().string());
    EXPECT_DOUBLE_EQ(source.SkyNoiseReference, 0.002);
    EXPECT_DOUBLE_EQ(source.SkyNoiseReferencePeak, 0.05);

    m_editor.Answer(true);
    EXPECT_EQ(m_model->Status(), QString::fromUtf8(WorkflowEditorHandOff::OpenText));
    EXPECT_FALSE(m_model->OpeningEditor());
    // The first opening raises the editor too, so the counts in the next test start from 1.
    EXPECT_EQ(m_editor.Raised, 1);
}

TEST_F(WorkflowEditorHandOffTest, WithItsEditorOpenItOnlyRaisesItAndSaysWhenTheResultIsNewer) {
    Make();
    ASSERT_TRUE(RunToTheResult());
    m_handOff->OnOpenEditor();
    m_handOff->OnOpenEditor(); // a second quick click while the first still opens
    ASSERT_TRUE(UntilAsked());
    m_editor.Answer(true);
    ASSERT_EQ(m_editor.Opened.size(), 1u) << "one editor for two quick clicks";

    m_handOff->OnOpenEditor();
    EXPECT_EQ(m_editor.Raised, 2);
    EXPECT_EQ(m_model->Status(), QString::fromUtf8(WorkflowEditorHandOff::OpenText)) << "the same result";

    // New settings make the step and the result behind it stale; running again yields a newer
    // result than the one the open editor shows.
    m_model->Items()[0].Flow().Node("stars").Options = StepOptions::Of(StarStretchOptions{.Brightness = 0.3});
    m_model->Changed();
    ASSERT_FALSE(m_model->ResultReady()) << "a step before the result changed";
    ASSERT_TRUE(RunToTheResult());
    m_handOff->OnOpenEditor();
    EXPECT_EQ(m_editor.Raised, 3);
    EXPECT_EQ(m_model->Status(), QString::fromUtf8(WorkflowEditorHandOff::EarlierResultText));
    EXPECT_EQ(m_editor.Opened.size(), 1u);

    // The fake's state and the notice to the hand-off are separate, so closing the editor takes
    // both lines.
    m_editor.Open = false;
    m_handOff->EditorClosed();
    m_handOff->OnOpenEditor();
    ASSERT_TRUE(UntilAsked());
    EXPECT_EQ(m_editor.Opened.size(), 2u) << "once closed, the new result opens";
}

// A result made before and gone stale keeps the button on: the click runs the stale steps, then opens the new
// result.
TEST_F(WorkflowEditorHandOffTest, AStaleResultRunsItsStaleStepsThenOpens) {
    Make();
    ASSERT_TRUE(RunToTheResult());
    // The first result is held, so that one made again cannot take its place in memory.
    const std::shared_ptr<WorkPicture> first = m_model->ViewOf("result")->Outputs->begin()->second;
    const void* made = m_model->ResultStamp();
    m_model->Items()[0].Flow().Node("stars").Options = StepOptions::Of(StarStretchOptions{.Brightness = 0.3});
    m_model->Changed();
    ASSERT_FALSE(m_model->ResultReady());
    // Unlike a workflow that has not run, where the button starts off, a result made earlier is
    // enough to keep it on.
    EXPECT_TRUE(m_model->CanOpenEditor()) << "the stale steps run first";
    m_handOff->OnOpenEditor();
    EXPECT_FALSE(m_model->CanOpenEditor()) << "off while it runs and opens";
    ASSERT_TRUE(UntilAsked());
    ASSERT_EQ(m_editor.Opened.size(), 1u);
    EXPECT_TRUE(m_model->ResultReady());
    EXPECT_NE(m_model->ResultStamp(), made) << "the result was made again";
    m_editor.Answer(true);
    EXPECT_EQ(m_model->Status(), QString::fromUtf8(WorkflowEditorHandOff::OpenText));
}

TEST_F(WorkflowEditorHandOffTest, AnOpeningThatFailedLeavesTheButtonForAnotherTry) {
    Make();
    ASSERT_TRUE(RunToTheResult());
    m_handOff->OnOpenEditor();
    ASSERT_TRUE(UntilAsked());
    // The editor stays closed after this answer, so the next click has to ask for an opening again
    // instead of raising it.
    m_editor.Answer(false);
    EXPECT_FALSE(m_model->OpeningEditor());
    EXPECT_TRUE(m_model->CanOpenEditor());
    m_handOff->OnOpenEditor();
    ASSERT_TRUE(UntilAsked());
    EXPECT_EQ(m_editor.Opened.size(), 2u);
    EXPECT_EQ(m_editor.Raised, 0);
}

TEST_F(WorkflowEditorHandOffTest, WithoutStarsOrAFinishedStarStretchTheEditorGetsNoStarsLook) {
    struct Case {
        bool WithStars;
        bool StretchOn;
        bool WithReferences;
    };
    // The first case gives no stars layer although the stretch runs; the second gives the layer
    // but has the stretch switched off. Either one is enough to leave the stars without an initial
    // look. The second also lacks the sky references.
    for (const Case& c : {Case{false, true, true}, Case{true, false, false}}) {
        SCOPED_TRACE(c.WithStars ? "star stretch off" : "no stars");
        m_model.reset();
        m_handOff.reset();
        Make(c.WithStars, c.WithReferences);
        if (!c.StretchOn) {
            m_model->Toggle(QStringLiteral("stars"));
        }
        ASSERT_TRUE(RunToTheResult());
        m_handOff->OnOpenEditor();
        ASSERT_TRUE(UntilAsked());
        ASSERT_EQ(m_editor.Opened.size(), 1u);
        const EditorSource& source = m_editor.Opened[0];
        EXPECT_EQ(source.Stars.has_value(), c.WithStars);
        EXPECT_EQ(source.StarsLabel, c.WithStars ? "the workflow" : "");
        EXPECT_FALSE(source.InitialStarsLook.has_value());
        // A missing reference arrives as NaN, which equals nothing, not even itself, so it has to
        // be tested with isnan.
        EXPECT_EQ(std::isnan(source.SkyNoiseReference), !c.WithReferences);
        EXPECT_EQ(std::isnan(source.SkyNoiseReferencePeak), !c.WithReferences);
        // Each round expects exactly one opening, so the record starts afresh; assigning in place
        // keeps the address the ports point to.
        m_editor = FakeEditor{};
    }
}

TEST_F(WorkflowEditorHandOffTest, AResultWhoseCacheFileWentIsReportedAndOpensNothing) {
    Make();
    ASSERT_TRUE(RunToTheResult());
    // The model still counts the result as fresh, so no step runs again and the hand-off meets the
    // missing file when it reads the picture.
    std::filesystem::remove_all(m_parts.Scratch() / "flow0");
    m_handOff->OnOpenEditor();
    ASSERT_TRUE(CountingWorkflow::Until([this] { return !m_model->OpeningEditor(); }));
    EXPECT_TRUE(m_editor.Opened.empty());
    EXPECT_TRUE(m_model->StatusIsError());
    EXPECT_TRUE(m_model->Status().startsWith(QStringLiteral("Could not read the result: "))) << m_model->Status().toStdString();
}

} // namespace
} // namespace halvorn::app
