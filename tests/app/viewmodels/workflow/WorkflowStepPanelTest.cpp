/*
 * Checks the workflow's step panel: which editor a chosen step gets, what an edit writes into the
 * step's options, and what the use and pause switches do to the graph. The fixture inserts a row
 * of hand-made steps into a counting workflow, lets a test adjust them, and builds the view model
 * over the result. A test then chooses a step by id, edits through the model's editors, and reads
 * the step's record back from the graph, with the model's write count as a second witness. The
 * order matters: the model has to be built before a step is chosen, and the step chosen before an
 * edit can reach it. The crop tests at the end add a picture of known size to the load step, so
 * that boxes in pixels can be compared with the stored fractions.
 */
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/editor/SharpenSettings.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "viewmodels/workflow/steps/ColorCalibrationStep.h"
#include "viewmodels/workflow/steps/ColourInputStep.h"
#include "viewmodels/workflow/steps/CropStep.h"
#include "viewmodels/workflow/steps/GradientStep.h"
#include "viewmodels/workflow/steps/StarRemovalStep.h"

#include "CountingWorkflow.h"
#include "common/NumberCulture.h"
#include "edit/CropOptions.h"
#include "edit/StarStretchOptions.h"
#include "process/BlurOptions.h"
#include "process/DenoiseOptions.h"
#include "process/GradientOptions.h"
#include "process/SpccOptions.h"
#include "process/StarRemovalOptions.h"
#include "workflow/recipes/ColourInputOptions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using testing::CountingWorkflow;

// The counting workflow with one step of every editor's kind between its scale step and its result, each taking
// the loaded stack; options as the recipes start them.
class WorkflowStepPanelTest : public ::testing::Test {
protected:
    // Builds the workflow as plain data first and hands it to a fresh view model last. The
    // reference returned is to m_model, so a second call in the same test would leave the earlier
    // one dangling. Choose, StepOf and Stored work on m_model and need this call before them.
    WorkflowViewModel& Model(const std::function<void(Workflow&)>& adjust = {}) {
        WorkflowSetup setup = m_parts.Setup();
        Workflow& flow = *setup.Workflows[0];
        const NumberCulture& culture = NumberCulture::Invariant();
        std::vector<WorkNode> steps;
        steps.push_back(Step("crop", "Crop", NodeKind::Process, StepOptions::Of(CropOptions{}), "crop"));
        // Crop starts with its pause set and has a review, so a test can see the pause switch
        // clear a value that was really there.
        steps.back().PauseBefore = true;
        steps.push_back(Step("grad", "Gradient", NodeKind::Process, StepOptions::Of(GradientOptions{}, culture),
                             "gradient"));
        // Starting switched off gives three tests their footing: the panel shows a false use
        // switch, fast mode leaves the step off, and the full pipeline has to switch it on.
        steps.back().Enabled = false;
        steps.push_back(Step("blur", "Sharpen", NodeKind::Tool, StepOptions::Of(BlurOptions{}, culture), "tool"));
        steps.back().Tool = "bxt";
        // The twin of "blur" with the same tool and options but neither optional nor reviewed, so
        // a switch that went by tool alone would be caught changing it.
        steps.push_back(Step("fixed", "Sharpen again", NodeKind::Tool, StepOptions::Of(BlurOptions{}, culture), {}));
        steps.back().Tool = "bxt";
        steps.back().Optional = false;
        // Stars kept and unscreen off, so switching unscreen on is a real change of the record and
        // is allowed by CanUnscreen's condition.
        steps.push_back(Step("sxt", "Stars out", NodeKind::Tool,
                             StepOptions::Of(StarRemovalOptions{.KeepStars = true, .Unscreen = false}), {}));
        steps.back().Tool = "sxt";
        steps.push_back(Step("stretch", "Stretch stars", NodeKind::Process, StepOptions::Of(StarStretchOptions{}),
                             "star-stretch"));
        // No options at all: this step has to leave the panel without an editor.
        steps.push_back(Step("align", "Line up", NodeKind::Process, {}, {}));
        steps.push_back(Step("nxt", "Denoise", NodeKind::Tool,
                             StepOptions::Of(DenoiseOptions::PanelDefaults(), culture), "tool"));
        steps.back().Tool = "nxt";
        steps.push_back(Step("colour", "Colour", NodeKind::Input, StepOptions::Of(ColourInputOptions{}), {}));
        steps.back().Optional = false;
        // Holds the same options type as "colour" but another palette, and is expected to get no
        // editor. The type alone therefore does not settle whether an editor is shown.
        steps.push_back(Step("hoo", "Colour HOO", NodeKind::Input,
                             StepOptions::Of(ColourInputOptions{.Palette = ColourPalette::Hoo}), {}));
        steps.back().Optional = false;
        steps.push_back(Step("spcc", "Calibrate", NodeKind::Process, StepOptions::Of(SpccOptions{}), "color"));
        // Inserting before the last node keeps the result at the end of the list.
        flow.Nodes.insert(flow.Nodes.end() - 1, steps.begin(), steps.end());
        // The adjustment comes after the insertion, so it can find the new steps by id, and before
        // the model exists, so the model opens on the adjusted workflow.
        if (adjust) adjust(flow);
        setup.Culture = &culture;
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
        return *m_model;
    }
    // Gives the node inside the model's own workflow, not a copy. Writing through it goes past the
    // model, which the switch test uses to set up a state by hand.
    WorkNode& StepOf(const std::string& id) { return m_model->SelectedItem()->Flow().Node(id); }
    // As gives null when the step holds another type of record. The check is an EXPECT because an
    // ASSERT may stand only in a function returning void. Tests call this again after each edit
    // instead of keeping the reference, since an edit stores a new record.
    template <typename Record> const Record& Stored(const std::string& id) {
        const Record* record = StepOf(id).Options.As<Record>();
        EXPECT_NE(record, nullptr) << id;
        return *record;
    }
    // An empty id leaves no step chosen, which is how the empty panel is reached.
    void Choose(const std::string& id) { m_model->SetSelectedNodeIdText(QString::fromStdString(id)); }
    // The load step's output as a picture of that size, as if it had run.
    void LoadedPicture(Workflow& flow, int width, int height) {
        // One plane filled with 0.2, stored under the port "main" that the steps' inputs name. The
        // width is widened to size_t before multiplying, so the count is not computed in int; 600
        // by 400 gives 240000 values.
        flow.Node("load").Outputs =
            PictureMap{{"main", WorkPicture::Of("load", {std::vector<float>(std::size_t(width) * height, 0.2f)}, width,
                                                height, false)}};
    }

    // Makes a step that is optional, with its own "Why" text and a single input. Callers change
    // what differs through steps.back() right after the push. An empty review means the step has
    // none, and then its pause switch is ignored.
    static WorkNode Step(const std::string& id, const std::string& title, NodeKind kind, StepOptions options,
                         std::optional<std::string> review) {
        WorkNode node;
        node.Id = id;
        node.Title = title;
        node.Description = "Why " + id;
        node.Kind = kind;
        node.Optional = true;
        node.Options = std::move(options);
        node.Review = std::move(review);
        // Every step made here reads the load step directly and none names another as input. The
        // switch test still expects "stretch" and "align" to follow "sxt".
        node.SetInput("in", Edge{.From = "load", .Port = "main"});
        // Returns no pictures; these tests look at options and switches, not at what a step makes.
        node.Run = [](NodeRun&, const StepOptions&) -> PictureMap { return {}; };
        return node;
    }

    // Declared before the model so that it is destroyed after it: members go in reverse order, and
    // the model was built with services taken from here.
    CountingWorkflow m_parts;
    std::unique_ptr<WorkflowViewModel> m_model;
};

// What a double-click on the panel's slider of that name goes back to: the first answer of the step kinds' editors.
std::optional<double> SliderDefault(const WorkflowViewModel& model, const QString& name) {
    // An editor that does not offer IDefaultValues casts to null and is passed over. The test is
    // whether there is an answer, not its value, so a default of 0.0 counts and ends the search.
    for (const auto& [kind, editor] : model.Editors().All()) {
        const auto* values = dynamic_cast<const IDefaultValues*>(editor);
        if (const std::optional<double> value = values ? values->DefaultOf(name) : std::nullopt)
            return value;
    }
    return std::nullopt;
}

// One row for the editor choice. An empty Editor means that no editor is expected, and Origin is
// the text the panel shows for where the step comes from. Step also becomes the test's name, so it
// must be unique and made of letters, digits or underscores.
struct EditorCase {
    std::string Step;
    std::string Editor;
    std::string Origin;
};

class StepEditorTest : public WorkflowStepPanelTest, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(StepEditorTest, TheStepsOptionsTypeChoosesOneEditor) {
    const EditorCase& c = GetParam();
    WorkflowViewModel& model = Model();
    Choose(c.Step);
    EXPECT_EQ(model.StepEditorKind().toStdString(), c.Editor);
    EXPECT_EQ(model.NodeKindText().toStdString(), c.Origin);
    // Ties the editor object to its kind in both directions: a named kind must come with an
    // editor, and an empty kind with none.
    EXPECT_EQ(model.StepEditor() != nullptr, !c.Editor.empty());
}

// The rows set like against like: "colour" and "hoo" share an options type but differ in editor,
// while "align" and "result" show that a step can have an origin text without an editor. The tool
// steps are told apart by their tool, each with its own origin.
INSTANTIATE_TEST_SUITE_P(
    Editors, StepEditorTest,
    ::testing::Values(EditorCase{"crop", "Crop", "Veldrin"}, EditorCase{"grad", "Gradient", "Veldrin"},
                      EditorCase{"blur", "Blur", "RC-Astro BlurXTerminator"},
                      EditorCase{"sxt", "StarRemoval", "RC-Astro StarXTerminator"},
                      EditorCase{"stretch", "StarStretch", "Veldrin"}, EditorCase{"align", "", "Veldrin"},
                      EditorCase{"nxt", "Denoise", "RC-Astro NoiseXTerminator"}, EditorCase{"colour", "ColourInput", "From the target's frames"},
                      EditorCase{"hoo", "", "From the target's frames"},
                      EditorCase{"spcc", "ColorCalibration", "Veldrin"}, EditorCase{"result", "", "The editor"}),
    [](const ::testing::TestParamInfo<EditorCase>& info) { return info.param.Step; });

// A step that is switched off is chosen first. Everything else the panel tells is expected to
// clear when the choice is emptied, whereas the use switch must still read false as it did for
// "grad".
TEST_F(WorkflowStepPanelTest, WithoutAStepThePanelIsEmptyAndKeepsTheUseSwitch) {
    WorkflowViewModel& model = Model();
    Choose("grad");
    EXPECT_FALSE(model.NodeEnabled());
    EXPECT_TRUE(model.NodeHasReview());
    Choose("");
    EXPECT_TRUE(model.NodeTitle().isEmpty());
    EXPECT_TRUE(model.NodeKindText().isEmpty());
    EXPECT_FALSE(model.NodeOptional());
    EXPECT_FALSE(model.NodeHasReview());
    EXPECT_FALSE(model.NodePause());
    EXPECT_FALSE(model.NodeCanPauseAfter());
    EXPECT_TRUE(model.StepEditorKind().isEmpty());
    EXPECT_EQ(model.StepEditor(), nullptr);
    EXPECT_FALSE(model.NodeEnabled()); // kept, though hidden
    // The gradient editor still exists in the model, but with no step chosen it must not answer
    // for its slider.
    EXPECT_EQ(SliderDefault(model, "GradientDegree"), std::nullopt);
}

// In the record a diameter of 0 goes with automatic, while the panel shows 3.0. Switching
// automatic off stores the 3.0 on show, the next edit stores 4.5, and switching it on again stores
// 0 and shows 3.0. That makes three edits and three writes, with none from loading the step.
TEST_F(WorkflowStepPanelTest, LoadingTheStepStoresNothingAndAutomaticBlurReadsBackAsThree) {
    WorkflowViewModel& model = Model();
    Choose("blur");
    EXPECT_EQ(model.Writes(), 0);
    EXPECT_TRUE(model.Editors().Blur->BlurAutoPsf());
    EXPECT_DOUBLE_EQ(model.Editors().Blur->BlurPsf(), 3.0);
    EXPECT_FALSE(model.Editors().Blur->ManualPsf());
    model.Editors().Blur->SetBlurAutoPsf(false);
    EXPECT_DOUBLE_EQ(Stored<BlurOptions>("blur").PsfDiameter, 3.0);
    model.Editors().Blur->SetBlurPsf(4.5);
    EXPECT_DOUBLE_EQ(Stored<BlurOptions>("blur").PsfDiameter, 4.5);
    model.Editors().Blur->SetBlurAutoPsf(true);
    EXPECT_DOUBLE_EQ(Stored<BlurOptions>("blur").PsfDiameter, 0);
    EXPECT_DOUBLE_EQ(model.Editors().Blur->BlurPsf(), 3.0); // read back from the record just stored
    EXPECT_EQ(model.Writes(), 3);
}

// One edit and the condition the step must meet afterwards. Edit has to change the stored value
// and cause a single write, because the test demands both a different record and a count of
// exactly 1.
struct WriteCase {
    std::string Name;
    std::string Step;
    std::function<void(WorkflowViewModel&)> Edit;
    std::function<bool(const WorkNode&)> Holds;
};

class StepWriteBackTest : public WorkflowStepPanelTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(StepWriteBackTest, AnEditStoresANewRecordAndTheStepReadsOutOfDate) {
    const WriteCase& c = GetParam();
    WorkflowViewModel& model = Model();
    Choose(c.Step);
    // Taken by value, so it still holds the old options after the edit has replaced those in the
    // node.
    const StepOptions before = StepOf(c.Step).Options;
    QSignalSpy graph(&model, &WorkflowViewModel::GraphChanged);
    c.Edit(model);
    EXPECT_FALSE(StepOf(c.Step).Options == before);
    EXPECT_TRUE(c.Holds(StepOf(c.Step))) << StepOf(c.Step).Options.Text();
    // The graph may be told more than once for one edit, so this is a lower bound; the write count
    // below is exact.
    EXPECT_GE(graph.count(), 1);
    EXPECT_EQ(model.Writes(), 1);
}

// Turns a test of one record type into a test of a node. A node holding another type fails the
// first half and is never dereferenced. Callers must name Record explicitly, since it cannot be
// deduced from a lambda.
template <typename Record> std::function<bool(const WorkNode&)> Holds(std::function<bool(const Record&)> test) {
    return [test](const WorkNode& node) { return node.Options.As<Record>() && test(*node.Options.As<Record>()); };
}

// Several rows also look at a field the edit did not touch, to show that the new record carries
// the others over: BlurStars stores 0.25 and AutoPsf stays on. Others show the value being fitted
// on its way in: a degree of 3.4 is stored as 3, and a sensor index of 17 ends at an existing
// profile.
INSTANTIATE_TEST_SUITE_P(
    Edits, StepWriteBackTest,
    ::testing::Values(
        WriteCase{"BlurStars", "blur", [](WorkflowViewModel& m) { m.Editors().Blur->SetBlurStars(0.25); },
                  Holds<BlurOptions>([](const BlurOptions& o) { return o.SharpenStars == 0.25 && o.AutoPsf; })},
        WriteCase{"CorrectOnlyKeepsTheOthers", "blur",
                  [](WorkflowViewModel& m) { m.Editors().Blur->SetBlurCorrectOnly(true); },
                  Holds<BlurOptions>([](const BlurOptions& o) { return o.CorrectOnly && o.SharpenNonstellar == 0.5; })},
        WriteCase{"GradientDegreeIsWhole", "grad",
                  [](WorkflowViewModel& m) { m.Editors().Gradient->Gradient().SetDegree(3.4); },
                  Holds<GradientOptions>([](const GradientOptions& o) { return o.Degree == 3; })},
        WriteCase{"GradientMethod", "grad",
                  [](WorkflowViewModel& m) { m.Editors().Gradient->Gradient().SetMethodIndex(1); },
                  Holds<GradientOptions>([](const GradientOptions& o) { return o.Method == GradientMethod::Ai; })},
        WriteCase{
            "SpccIndexClamped", "spcc",
            [](WorkflowViewModel& m) { m.Editors().ColorCalibration->SetSpccSensorIndex(17); },
            Holds<SpccOptions>([](const SpccOptions& o) { return o.Sensor == SpccSensorProfile::IdealPhotonCounter; })},
        WriteCase{"SpccNoSelectionIsFirst", "spcc",
                  [](WorkflowViewModel& m) { m.Editors().ColorCalibration->SetSpccNeutralizeBackground(false); },
                  Holds<SpccOptions>([](const SpccOptions& o) { return !o.NeutralizeBackground; })},
        WriteCase{"Unscreen", "sxt", [](WorkflowViewModel& m) { m.Editors().StarRemoval->SetStarUnscreen(true); },
                  Holds<StarRemovalOptions>([](const StarRemovalOptions& o) { return o.Unscreen && o.KeepStars; })},
        WriteCase{"MatchSnr", "colour",
                  [](WorkflowViewModel& m) { m.Editors().ColourInput->SetColourMatchRgbSnr(true); },
                  Holds<ColourInputOptions>([](const ColourInputOptions& o) { return o.MatchRgbSnr; })},
        WriteCase{"Denoise", "nxt", [](WorkflowViewModel& m) { m.Denoise().SetStrength(0.7); },
                  Holds<DenoiseOptions>([](const DenoiseOptions& o) { return o.SeparateColor; })}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.Name; });

// The editors stay reachable whatever step is chosen, so a stray edit can come in. With "grad"
// chosen neither the blur nor the calibration edit has a record to go to, and the gradient options
// must equal fresh ones.
TEST_F(WorkflowStepPanelTest, AnEditOfAnotherEditorsValueStoresNothing) {
    WorkflowViewModel& model = Model();
    Choose("grad");
    model.Editors().Blur->SetBlurStars(0.1);
    model.Editors().ColorCalibration->SetSpccModeIndex(2);
    EXPECT_EQ(model.Writes(), 0);
    EXPECT_EQ(Stored<GradientOptions>("grad"), GradientOptions{});
}

// Method 2 allows a degree up to 6, so 6 is accepted there. Going to method 0 must bring it to 4
// in the stored record and in the panel alike, or the slider and the step would disagree.
TEST_F(WorkflowStepPanelTest, GoingFromTheSampleFreeFitToTheBuiltInOneBringsComplexityDownToFour) {
    WorkflowViewModel& model = Model();
    Choose("grad");
    model.Editors().Gradient->Gradient().SetMethodIndex(2);
    EXPECT_EQ(model.NodeKindText(), "GraXpert");
    EXPECT_DOUBLE_EQ(model.Editors().Gradient->Gradient().DegreeMax(), 6);
    model.Editors().Gradient->Gradient().SetDegree(6);
    model.Editors().Gradient->Gradient().SetMethodIndex(0);
    EXPECT_EQ(Stored<GradientOptions>("grad").Degree, 4);
    EXPECT_DOUBLE_EQ(model.Editors().Gradient->Gradient().Degree(), 4);
    EXPECT_EQ(model.NodeKindText(), "Veldrin");
    EXPECT_TRUE(model.Editors().Gradient->Gradient().IsBuiltIn());
    EXPECT_TRUE(model.Editors().Gradient->Gradient().ShowDegree());
}

// Filter index 3 is stored first, then mode 2 leaves the catalogue modes. The filter must survive
// in the record although the panel no longer shows it, so that going back finds the earlier
// choice.
TEST_F(WorkflowStepPanelTest, CatalogueModesOnlyShowSensorAndFiltersAndKeepThem) {
    WorkflowViewModel& model = Model();
    Choose("spcc");
    model.Editors().ColorCalibration->SetSpccFilterIndex(3);
    EXPECT_TRUE(model.Editors().ColorCalibration->SpccIsCatalogMode());
    model.Editors().ColorCalibration->SetSpccModeIndex(2);
    EXPECT_FALSE(model.Editors().ColorCalibration->SpccIsCatalogMode());
    EXPECT_EQ(Stored<SpccOptions>("spcc").Filters, SpccFilterProfile::SonyBayerOsc);
    EXPECT_EQ(Stored<SpccOptions>("spcc").Mode, ColorCalibrationMode::StellarLocus);
}

// The record is put in place before the model opens, so CanUnscreen is tested as read from a
// stored step and not as the outcome of an edit.
TEST_F(WorkflowStepPanelTest, UnscreenNeedsTheStarsKept) {
    WorkflowViewModel& model = Model([](Workflow& flow) {
        flow.Node("sxt").Options = StepOptions::Of(StarRemovalOptions{.KeepStars = false, .Unscreen = false});
    });
    Choose("sxt");
    EXPECT_FALSE(model.Editors().StarRemoval->CanUnscreen());
}

// Walks the use switch in both directions, then the pause switch, then a step that cannot be
// switched. Switching "sxt" off takes "stretch" and "align" along and leaves "blur" alone;
// switching it on brings them back.
TEST_F(WorkflowStepPanelTest, TheSwitchesWriteTheStepAndTheirDependents) {
    WorkflowViewModel& model = Model();
    Choose("sxt");
    model.SetNodeEnabled(false);
    for (const char* id : {"sxt", "stretch", "align"}) EXPECT_FALSE(StepOf(id).Enabled) << id;
    EXPECT_TRUE(StepOf("blur").Enabled);
    model.SetNodeEnabled(true);
    for (const char* id : {"sxt", "stretch", "align"}) EXPECT_TRUE(StepOf(id).Enabled) << id;

    Choose("stretch");
    model.SetNodeEnabled(false);
    // Switching a dependent off does not reach back to the step it depends on.
    EXPECT_TRUE(StepOf("sxt").Enabled);
    // Set directly in the nodes, past the model, so that both neighbours are off and switching
    // "stretch" on has to bring back the one it needs as well as the one that follows.
    StepOf("sxt").Enabled = StepOf("align").Enabled = false;
    model.SetNodeEnabled(true);
    EXPECT_TRUE(StepOf("sxt").Enabled);
    EXPECT_TRUE(StepOf("align").Enabled);

    Choose("crop");
    model.SetNodePause(false);
    EXPECT_FALSE(StepOf("crop").PauseBefore);
    Choose("align"); // no review: the pause switch is ignored
    model.SetNodePause(true);
    EXPECT_FALSE(StepOf("align").PauseBefore);
    EXPECT_FALSE(model.NodePause());
    Choose("fixed"); // not optional
    model.SetNodeEnabled(false);
    EXPECT_TRUE(StepOf("fixed").Enabled);
    EXPECT_TRUE(model.NodeEnabled());
}

// Fast mode must reach "stretch" and "align" too, which go with the star removal, but not "fixed",
// although it runs the same tool as "blur". "crop" stays on and "grad" stays off as it began. The
// full pipeline then switches "grad" on as well, so it does more than undo fast mode.
TEST_F(WorkflowStepPanelTest, FastModeAndFullPipelineSwitchOnlyOptionalSteps) {
    WorkflowViewModel& model = Model();
    model.ApplyFastMode();
    EXPECT_EQ(model.Status(), "Fast mode: heavy AI steps (sharpening, star removal, denoise) switched off. You can run "
                              "them selectively in the editor.");
    for (const char* id : {"blur", "sxt", "nxt", "stretch", "align"}) EXPECT_FALSE(StepOf(id).Enabled) << id;
    EXPECT_TRUE(StepOf("fixed").Enabled);
    EXPECT_TRUE(StepOf("crop").Enabled);
    EXPECT_FALSE(StepOf("grad").Enabled);
    model.ApplyFullPipeline();
    EXPECT_EQ(model.Status(), "Full pipeline: all optional steps enabled.");
    for (const char* id : {"blur", "sxt", "nxt", "stretch", "align", "grad", "crop"}) {
        EXPECT_TRUE(StepOf(id).Enabled) << id;
    }
    EXPECT_FALSE(model.StatusIsError());
}

// A row with no Value says that the name must find no default while that step is chosen.
struct DefaultCase {
    std::string Step;
    std::string Name;
    std::optional<double> Value;
};

class StepDefaultTest : public WorkflowStepPanelTest, public ::testing::WithParamInterface<DefaultCase> {};

// The crop step starts at 12.5 degrees and is then turned to 40, and the answer must still be
// 12.5: the default is what the step opened with, not what it holds now. In the same way the blur
// row expects 0.5 after an edit to 0.1.
TEST_P(StepDefaultTest, ADoubleClickGoesBackToTheRecipesValue) {
    const DefaultCase& c = GetParam();
    WorkflowViewModel& model = Model([](Workflow& flow) {
        flow.Node("crop").Options = StepOptions::Of(CropOptions{.RotationDegrees = 12.5});
    });
    // The choice comes before the three edits because an edit lands only in a step of its own
    // kind. All three run in every row, and at most one of them changes the chosen step.
    Choose(c.Step);
    model.Editors().Blur->SetBlurStars(0.1);
    model.Editors().Gradient->Gradient().SetDegree(4);
    model.Crop().SetCropRotation(40);
    EXPECT_EQ(SliderDefault(model, QString::fromStdString(c.Name)), c.Value);
}

// Names are matched with their case, so "blurstars" finds nothing. "BlurStars" finds nothing
// either while "grad" or "align" is chosen. "BlurPsf" answers 3.0, the value shown for automatic,
// although the record holds 0 there, and "BlurHalos" shows that 0.0 is an answer and differs from
// none.
INSTANTIATE_TEST_SUITE_P(
    Defaults, StepDefaultTest,
    ::testing::Values(DefaultCase{"blur", "BlurStars", 0.5}, DefaultCase{"blur", "BlurPsf", 3.0},
                      DefaultCase{"blur", "BlurHalos", 0.0}, DefaultCase{"blur", "blurstars", std::nullopt},
                      DefaultCase{"grad", "GradientDegree", 2.0}, DefaultCase{"grad", "GradientSmoothing", 0.3},
                      DefaultCase{"grad", "BlurStars", std::nullopt}, DefaultCase{"crop", "CropRotation", 12.5},
                      DefaultCase{"stretch", "StarStrength", 0.0}, DefaultCase{"align", "BlurStars", std::nullopt}),
    [](const ::testing::TestParamInfo<DefaultCase>& info) { return info.param.Step + "_" + info.param.Name; });

TEST_F(WorkflowStepPanelTest, TheNoisePanelGoesBackToTheStepsFirstOptions) {
    DenoiseOptions first = DenoiseOptions::PanelDefaults();
    first.HfColor = 0.8;
    // Capturing by reference is enough, because the adjustment runs inside Model and is not kept
    // after it returns.
    WorkflowViewModel& model = Model([&first](Workflow& flow) {
        flow.Node("nxt").Options = StepOptions::Of(first, NumberCulture::Invariant());
    });
    Choose("nxt");
    EXPECT_TRUE(model.Denoise().Full()); // no stand-in program routed
    // The edit stores 0.2 while the default stays at the 0.8 the step opened with, so the two
    // cannot come from the same record.
    model.Denoise().SetHfColor(0.2);
    EXPECT_DOUBLE_EQ(Stored<DenoiseOptions>("nxt").HfColor, 0.2);
    EXPECT_EQ(model.Denoise().DefaultOf("HfColor"), 0.8);
}

// A pattern may have up to three parts split by semicolons, for positive, negative and zero. So
// 0.25 takes the first and gets its plus sign, -15 takes the second, and 0 takes the third and
// reads "0" without decimals.
TEST_F(WorkflowStepPanelTest, ValueTextsFollowThePatterns) {
    WorkflowViewModel& model = Model();
    EXPECT_EQ(model.FormatLike(0.5, "0.00"), "0.50");
    EXPECT_EQ(model.FormatLike(0.25, "+0.00;-0.00;0"), "+0.25");
    EXPECT_EQ(model.FormatLike(0, "+0.00;-0.00;0"), "0");
    EXPECT_EQ(model.FormatLike(-15, "+0.0;-0.0;0.0"), "-15.0");
    EXPECT_EQ(model.FormatLike(3, "0"), "3");
}

TEST_F(WorkflowStepPanelTest, AnEditAtAPauseReachesTheReviewAndOneWhileRunningIsRefused) {
    WorkflowViewModel& model = Model([](Workflow& flow) {
        WorkNode& scale = flow.Node("scale");
        scale.Options = StepOptions::Of(BlurOptions{}, NumberCulture::Invariant());
        scale.Review = "tool";
        scale.PauseBefore = true;
        // Leaves load, scale and result switched on, so the run is short and the pause before
        // scale is the one it meets.
        for (WorkNode& node : flow.Nodes) {
            if (node.Id != "load" && node.Id != "scale" && node.Id != "result") node.Enabled = false, node.Optional = true;
        }
        flow.Node("crop").PauseBefore = false;
    });
    QSignalSpy review(&model, &WorkflowViewModel::ReviewSettingsChanged);
    Choose("scale");
    model.Editors().Blur->SetBlurStars(0.3); // not paused: only the step changes
    EXPECT_EQ(review.count(), 0);
    EXPECT_EQ(model.Writes(), 1);
    // Held before the run starts, so the load step cannot finish before the refused edit has been
    // tried.
    m_parts.Hold("load");
    model.RunAll();
    ASSERT_TRUE(CountingWorkflow::Until([&] { return m_parts.Started("load"); }));
    EXPECT_FALSE(model.CanEdit());
    model.Editors().Blur->SetBlurStars(0.6);
    EXPECT_EQ(model.Writes(), 1);
    EXPECT_DOUBLE_EQ(model.Editors().Blur->BlurStars(), 0.3); // the panel shows the step as stored
    m_parts.Release();
    // The wait also ends when the run is over, so a run that missed its pause fails at the next
    // line and does not hang on a pause that will not come.
    ASSERT_TRUE(CountingWorkflow::Until([&] { return model.Paused() || !model.Busy(); }));
    ASSERT_TRUE(model.Paused());
    EXPECT_TRUE(model.CanEdit());
    // The same 0.6 that was refused during the run. At the pause it is stored, and the review is
    // told once.
    model.Editors().Blur->SetBlurStars(0.6);
    EXPECT_EQ(review.count(), 1);
    EXPECT_DOUBLE_EQ(Stored<BlurOptions>("scale").SharpenStars, 0.6);
    model.Editors().ColourInput->SetColourMatchRgbSnr(true); // another editor's value: nothing stored, nothing told
    EXPECT_EQ(review.count(), 1);
    model.ApplyFastMode(); // refused while busy
    EXPECT_TRUE(model.Status().startsWith("Paused before"));
    // Lets the run finish before the fixture goes away.
    model.Continue();
    ASSERT_TRUE(CountingWorkflow::Until([&] { return !model.Busy(); }));
}

// The crop step over a picture of 600 × 400 (the stack as if made), a tenth of the 6000 × 4000 of the cases.
class CropStepTest : public WorkflowStepPanelTest {
protected:
    // The crop step's editor, the crop step chosen.
    CropStep& CropModel(bool known = true) {
        // With known false the load step has no output, so the editor has no picture size to turn
        // fractions into pixels.
        WorkflowViewModel& model = Model([this, known](Workflow& flow) {
            if (known) LoadedPicture(flow, 600, 400);
        });
        Choose("crop");
        return model.Crop();
    }
    // Reads the step called "crop" by id, whatever step is chosen at the time, so it can show that
    // an edit made elsewhere did not arrive.
    const CropOptions& Crop() { return Stored<CropOptions>("crop"); }
};

// The crop step's editor is the chosen crop step's StepEditor and, for the review pane, the model's Crop at any time;
// while another step is chosen its values are kept, and an edit there stores nothing.
TEST_F(CropStepTest, TheEditorServesTheCropStepAndTheReviewPaneAndStoresOnlyIntoACropStep) {
    CropStep& crop = CropModel();
    WorkflowViewModel& model = *m_model;
    EXPECT_EQ(model.StepEditor(), &crop);
    EXPECT_EQ(model.property("Crop").value<QObject*>(), &crop);
    crop.SetCropSelection(QRectF(100, 50, 300, 200));
    // Counted after the box was drawn, so that the comparison below covers just the three edits
    // made while "blur" is chosen.
    const int writes = model.Writes();
    Choose("blur");
    EXPECT_NE(model.StepEditor(), &crop);
    EXPECT_EQ(crop.CropSelection(), QRectF(100, 50, 300, 200)) << "the pane's box stays";
    crop.SetCropRotation(30);
    crop.AutoTrimCrop();
    crop.ResetCropBox();
    EXPECT_EQ(model.Writes(), writes);
    EXPECT_DOUBLE_EQ(Crop().RotationDegrees, 0);
    EXPECT_FALSE(Crop().AutoTrim);
    EXPECT_DOUBLE_EQ(Crop().Width, 0.5);
    // The editor took the 30 degrees into its own values while the record stayed at 0, and
    // trimming and resetting left the box at 300 by 200.
    EXPECT_EQ(crop.CropSummary(), "300 × 200 px · +30.0° (from 600 × 400)");
    const QMetaObject* meta = model.metaObject();
    // Subtracting the offset leaves out properties inherited from the base class. A new property
    // that belongs to one kind of step should go on that step's editor and not on this model.
    EXPECT_LT(meta->propertyCount() - meta->propertyOffset(), 60) << "the workflow's model keeps what no step holds";
}

TEST_F(CropStepTest, BeforeTheStackIsMadeTheSummarySpeaksInFractions) {
    CropStep& model = CropModel(false);
    EXPECT_EQ(m_model->StepEditorKind(), QStringLiteral("Crop"));
    EXPECT_EQ(model.CropSummary(), "Auto-trim dark stacking borders");
    EXPECT_TRUE(model.CropSelection().isEmpty());
    model.ResetCropBox();
    EXPECT_EQ(model.CropSummary(), "Full frame");
    EXPECT_TRUE(Crop().IsFullFrame());
    // Switched on again so that the choice of an aspect has something to switch off.
    model.AutoTrimCrop();
    model.SetCropAspectIndex(5); // 16 : 9 with the size unknown: auto-trim off, the index stored
    EXPECT_FALSE(Crop().AutoTrim);
    EXPECT_EQ(Crop().AspectIndex, 5);
    EXPECT_DOUBLE_EQ(Crop().Width, 1);
    EXPECT_EQ(model.CropSummary(), "100 % × 100 % of frame"); // an aspect is no full frame
    model.SetCropAspectIndex(-1); // a combo box with no selection
    EXPECT_EQ(Crop().AspectIndex, 0);
}

TEST_F(CropStepTest, ABoxDrawnByHandIsStoredAsFractions) {
    CropStep& model = CropModel();
    EXPECT_EQ(model.PictureWidth(), 600);
    EXPECT_EQ(model.CropSelection(), QRectF(0, 0, 600, 400));
    model.SetCropSelection(QRectF(100, 50, 300, 200));
    // In fractions of 600 by 400 the box is x 100/600, about 0.1667, y 50/400 = 0.125, and half of
    // each side. The first does not come out even, hence the looser comparison.
    EXPECT_NEAR(Crop().X, 0.1667, 0.0001);
    EXPECT_DOUBLE_EQ(Crop().Y, 0.125);
    EXPECT_DOUBLE_EQ(Crop().Width, 0.5);
    EXPECT_DOUBLE_EQ(Crop().Height, 0.5);
    EXPECT_FALSE(Crop().AutoTrim);
    EXPECT_EQ(model.CropSummary(), "300 × 200 px at (100, 50)");
    model.SetCropSelection(QRectF(0, 0, std::nan(""), 10)); // no number: ignored
    EXPECT_DOUBLE_EQ(Crop().Width, 0.5);
}

TEST_F(CropStepTest, SquareAspectKeepsTheCentre) {
    CropStep& model = CropModel();
    model.ResetCropBox();
    model.SetCropAspectIndex(2);
    // The largest square in 600 by 400 has a side of 400, and keeping the centre puts its left
    // edge at (600 - 400) / 2 = 100.
    EXPECT_EQ(model.CropSelection(), QRectF(100, 0, 400, 400));
    EXPECT_EQ(Crop().AspectIndex, 2);
}

TEST_F(CropStepTest, TurningShrinksTheBoxToFitAndTheSummaryNamesTheAngle) {
    CropStep& model = CropModel();
    model.ResetCropBox();
    model.SetCropRotation(15);
    const QRectF box = model.CropSelection();
    EXPECT_LT(box.width(), 600);
    // The turned box must keep the picture's own shape, 600 / 400 = 1.5, and not merely get
    // smaller. The tolerance leaves room for the sides not dividing evenly.
    EXPECT_NEAR(box.width() / box.height(), 1.5, 0.01);
    EXPECT_TRUE(model.CropSummary().endsWith(" px · +15.0° (from 600 × 400)")) << model.CropSummary().toStdString();
    EXPECT_DOUBLE_EQ(Crop().RotationDegrees, 15);
}

TEST_F(CropStepTest, AQuarterTurnAndBackReturnsTheBox) {
    CropStep& model = CropModel();
    // This box is centred on the picture, at (300, 200). A quarter turn swaps its sides to 200 by
    // 300, which still fits the turned picture, so nothing is lost and turning back must give the
    // same box.
    model.SetCropSelection(QRectF(150, 100, 300, 200));
    model.RotateCropBy90(90);
    EXPECT_DOUBLE_EQ(Crop().RotationDegrees, 90);
    EXPECT_TRUE(Crop().Transposed90);
    EXPECT_DOUBLE_EQ(model.CropSelection().width(), 200);
    EXPECT_DOUBLE_EQ(model.CropSelection().height(), 300);
    model.RotateCropBy90(-90);
    EXPECT_DOUBLE_EQ(Crop().RotationDegrees, 0);
    EXPECT_FALSE(Crop().Transposed90);
    EXPECT_EQ(model.CropSelection(), QRectF(150, 100, 300, 200));
}

TEST_F(CropStepTest, AnglesAreKeptToATenthInTheHalfOpenTurn) {
    struct Case {
        double In, Out;
    };
    // The range leaves out -180 and includes 180: 190 - 360 = -170, -180 becomes 180, and 540 -
    // 360 = 180. Rounding is to one decimal, so 0.04 becomes 0 and 12.345 becomes 12.3. What is
    // not a finite number becomes 0.
    for (const Case c : {Case{190, -170}, Case{-180, 180}, Case{540, 180}, Case{0.04, 0}, Case{12.345, 12.3},
                         Case{-0.0, 0}, Case{std::nan(""), 0}, Case{INFINITY, 0}}) {
        EXPECT_DOUBLE_EQ(CropStep::NormalizeCropAngle(c.In), c.Out) << c.In;
    }
    CropStep& model = CropModel();
    // 0.04 rounds to 0 and so counts as no rotation, while 0.06 rounds to 0.1 and does.
    model.SetCropRotation(0.04);
    EXPECT_FALSE(model.HasCropRotation());
    model.SetCropRotation(0.06);
    EXPECT_TRUE(model.HasCropRotation());
    model.SetCropRotation(190);
    EXPECT_DOUBLE_EQ(Crop().RotationDegrees, -170);
    // Half a turn from -170 gives 10.
    model.RotateCrop180();
    EXPECT_DOUBLE_EQ(Crop().RotationDegrees, 10);
}

// Resolve works from the stored record alone, without the editor. It has to arrive at the box the
// panel shows, so a change to fitting or rounding in one place must be matched in the other.
TEST_F(CropStepTest, TheStoredCropResolvesToTheBoxShown) {
    CropStep& model = CropModel();
    model.SetCropSelection(QRectF(40, 30, 480, 320));
    model.SetCropRotation(-7.5);
    const ResolvedCrop resolved = Crop().Resolve(600, 400);
    EXPECT_EQ(model.CropSelection(), QRectF(resolved.X, resolved.Y, resolved.Width, resolved.Height));
}

} // namespace
} // namespace halvorn::app
