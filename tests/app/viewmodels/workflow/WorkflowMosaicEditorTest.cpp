/*
 * Drives the mosaic stitch editor through the workflow's view model and reads back the options it
 * stores in the steps. Model() builds a workflow with three stitch steps and selects the first, so
 * the editor shows that one; an edit then rewrites the options of the three steps, which Stored()
 * fetches by id. The editor speaks in percentages and choice indexes, the options in fractions,
 * factors and enums, so much of the testing is about that conversion: rounding, clamping and what
 * an edit must leave alone.
 */
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/mosaic/MosaicStitchSettings.h"

#include "CountingWorkflow.h"
#include "common/NumberCulture.h"
#include "mosaic/MosaicOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using testing::CountingWorkflow;

// Stitch steps for three filters, each with its own size limit; the second one holds a trimmed panel.
class WorkflowMosaicEditorTest : public ::testing::Test {
protected:
    // Must be called before Stored(), which reads m_model. The caller's options go to the first
    // step alone, and even there the size limit is overwritten: the limits are 8000, 9000 and
    // 10000 whatever is passed in.
    WorkflowViewModel& Model(const MosaicOptions& first = {}) {
        WorkflowSetup setup = m_parts.Setup();
        Workflow& flow = *setup.Workflows[0];
        const NumberCulture& culture = NumberCulture::Invariant();
        int index = 0;
        for (const char* id : {"stitch-r", "stitch-g", "stitch-b"}) {
            MosaicOptions options = index == 0 ? first : MosaicOptions{};
            options.MaxOutputDimension = 8000 + 1000 * index;
            // Trims on the middle step alone show whether an edit made at the selected step wipes
            // another step's trims or spreads its own lack of them.
            if (index == 1) options.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "p2", .Brightness = 0.1}};
            WorkNode node;
            node.Id = id;
            node.Title = std::string("Stitch ") + id;
            node.Kind = NodeKind::Process;
            node.Options = StepOptions::Of(options, culture);
            node.SetInput("in", Edge{.From = "load", .Port = "main"});
            // Returning no pictures is enough, since these tests edit options and start no run.
            node.Run = [](NodeRun&, const StepOptions&) -> PictureMap { return {}; };
            // Before the last node, so the steps keep the order r, g, b and the workflow's final
            // step stays final.
            flow.Nodes.insert(flow.Nodes.end() - 1, std::move(node));
            ++index;
        }
        // The model gets the culture the options were made with. What is stored is a pointer, so
        // it must point at the object Invariant() refers to and not at a local copy that would end
        // with this method.
        setup.Culture = &culture;
        // setup is moved from here and must not be used again; the workflow is reached through the
        // model instead.
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
        m_model->SetSelectedNodeIdText(QStringLiteral("stitch-r"));
        return *m_model;
    }
    // The options pointer is dereferenced unchecked, so id must name a step that holds
    // MosaicOptions. The tests call this again after an edit instead of keeping the reference, as
    // an edit rewrites the options.
    const MosaicOptions& Stored(const std::string& id) {
        return *m_model->SelectedItem()->Flow().Node(id).Options.As<MosaicOptions>();
    }

    // Declared before the model and so destroyed after it: the model is built on the services of
    // m_parts.
    CountingWorkflow m_parts;
    std::unique_ptr<WorkflowViewModel> m_model;
};

// Default options in the editor's units: a feather of 0.18 shows as 18 percent. Filling the editor
// must not count as an edit, hence the zero writes.
TEST_F(WorkflowMosaicEditorTest, TheRecipesOptionsShowAsTheyAreMeant) {
    WorkflowViewModel& model = Model();
    EXPECT_EQ(model.StepEditorKind(), QStringLiteral("MosaicStitch"));
    EXPECT_EQ(model.Editors().MosaicStitch->ProjectionIndex(), 0);
    EXPECT_EQ(model.Editors().MosaicStitch->ScaleIndex(), 0);
    EXPECT_DOUBLE_EQ(model.Editors().MosaicStitch->FeatherPercent(), 18);
    EXPECT_DOUBLE_EQ(model.Editors().MosaicStitch->EdgeCropPercent(), 2.5);
    EXPECT_TRUE(model.Editors().MosaicStitch->FlattenPanelsFirst());
    EXPECT_EQ(model.Editors().MosaicStitch->PanelGradient().MethodIndex(), 0);
    EXPECT_DOUBLE_EQ(model.Editors().MosaicStitch->PanelGradient().Degree(), 2);
    EXPECT_DOUBLE_EQ(model.Editors().MosaicStitch->PanelGradient().Smoothing(), 0.3);
    // One expectation for three switches: it fails if any of them is on.
    EXPECT_FALSE(model.Editors().MosaicStitch->PanelGradient().Divide() ||
                 model.Editors().MosaicStitch->PanelGradient().Local() ||
                 model.Editors().MosaicStitch->EqualizePanelFrameCounts());
    EXPECT_TRUE(model.Editors().MosaicStitch->EqualizeBackground() && model.Editors().MosaicStitch->MultiBandBlend());
    EXPECT_FALSE(model.CanFineTuneMosaicStep()) << "nothing stitched yet";
    EXPECT_EQ(model.Writes(), 0);
    EXPECT_EQ(model.Editors().MosaicStitch->ProjectionChoices().size(), 2);
    EXPECT_EQ(model.Editors().MosaicStitch->ScaleChoices()[1], QStringLiteral("75% (Fast wide-field)"));
}

// The feather is shared by the stitch steps, while the size limit and the panel trims belong to
// each step. So 30 percent becomes 0.3 in the three of them, the limits stay 8000, 9000 and 10000,
// and stitch-g alone has trims. The move counts as one write, not three.
TEST_F(WorkflowMosaicEditorTest, OneMoveRewritesEveryStitchStepKeepingEachOnesSizeAndTrims) {
    WorkflowViewModel& model = Model();
    model.Editors().MosaicStitch->SetFeatherPercent(30);
    EXPECT_EQ(model.Writes(), 1);
    int index = 0;
    for (const char* id : {"stitch-r", "stitch-g", "stitch-b"}) {
        SCOPED_TRACE(id);
        EXPECT_DOUBLE_EQ(Stored(id).FeatherFraction, 0.3);
        EXPECT_EQ(Stored(id).MaxOutputDimension, 8000 + 1000 * index);
        EXPECT_EQ(Stored(id).PanelTrims.has_value(), index == 1);
        ++index;
    }
    // Stops here if the trims are gone, because the next line reads through the optional.
    ASSERT_TRUE(Stored("stitch-g").PanelTrims);
    EXPECT_EQ(Stored("stitch-g").PanelTrims->front().Key, "p2");
}

// One edit in the editor's units and the check its stored result must pass. Name becomes part of
// the test's name, where GoogleTest wants letters, digits or underscores and no duplicates.
struct ConvertCase {
    std::string Name;
    std::function<void(WorkflowViewModel&)> Edit;
    std::function<bool(const MosaicOptions&)> Holds;
};

class MosaicConvertTest : public WorkflowMosaicEditorTest, public ::testing::WithParamInterface<ConvertCase> {};

// Looks at the selected step and at one that is not selected, so a conversion that reached the
// shown step alone would fail.
TEST_P(MosaicConvertTest, TheEditorConvertsAndClampsOnce) {
    const ConvertCase& c = GetParam();
    WorkflowViewModel& model = Model();
    c.Edit(model);
    EXPECT_TRUE(c.Holds(Stored("stitch-r"))) << m_model->SelectedItem()->Flow().Node("stitch-r").Options.Text();
    EXPECT_TRUE(c.Holds(Stored("stitch-b")));
}

// Degrees round half to even: 2.5 gives 2 and 3.5 gives 4. Input out of range lands on the nearest
// bound: degree 6 on 4 with the built-in method, a feather of 80 percent on 0.45, a crop of −3 on
// 0, a smoothing of 3 on 1. NaN has no nearest bound, so the feather ends at its default 0.18.
// Scale index 2 is the factor 0.5.
INSTANTIATE_TEST_SUITE_P(
    Conversions, MosaicConvertTest,
    ::testing::Values(
        ConvertCase{"DegreeTwoAndAHalfIsTwo",
                    [](WorkflowViewModel& m) { m.Editors().MosaicStitch->PanelGradient().SetDegree(2.5); },
                    [](const MosaicOptions& o) { return o.PanelGradientDegree == 2; }},
        ConvertCase{"DegreeThreeAndAHalfIsFour",
                    [](WorkflowViewModel& m) { m.Editors().MosaicStitch->PanelGradient().SetDegree(3.5); },
                    [](const MosaicOptions& o) { return o.PanelGradientDegree == 4; }},
        ConvertCase{"DegreeAboveTheBuiltInFitsMost",
                    [](WorkflowViewModel& m) { m.Editors().MosaicStitch->PanelGradient().SetDegree(6); },
                    [](const MosaicOptions& o) { return o.PanelGradientDegree == 4; }},
        ConvertCase{"FeatherClamped", [](WorkflowViewModel& m) { m.Editors().MosaicStitch->SetFeatherPercent(80); },
                    [](const MosaicOptions& o) { return o.FeatherFraction == 0.45; }},
        ConvertCase{"EdgeCropClamped", [](WorkflowViewModel& m) { m.Editors().MosaicStitch->SetEdgeCropPercent(-3); },
                    [](const MosaicOptions& o) { return o.EdgeCropFraction == 0; }},
        ConvertCase{"NotANumberFeatherKeepsTheDefault",
                    [](WorkflowViewModel& m) { m.Editors().MosaicStitch->SetFeatherPercent(std::nan("")); },
                    [](const MosaicOptions& o) { return o.FeatherFraction == 0.18; }},
        ConvertCase{"HalfScale", [](WorkflowViewModel& m) { m.Editors().MosaicStitch->SetScaleIndex(2); },
                    [](const MosaicOptions& o) { return o.ScaleFactor == 0.5; }},
        ConvertCase{"Stereographic",
                    [](WorkflowViewModel& m) { m.Editors().MosaicStitch->SetProjectionIndex(1); },
                    [](const MosaicOptions& o) { return o.Projection == MosaicProjection::Stereographic; }},
        ConvertCase{"SmoothingClamped",
                    [](WorkflowViewModel& m) { m.Editors().MosaicStitch->PanelGradient().SetSmoothing(3); },
                    [](const MosaicOptions& o) { return o.PanelGradientSmoothing == 1; }}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return info.param.Name; });

// The degree's upper bound depends on the method: 6 at method index 2, 4 for the built-in one at
// index 0. Switching back with a degree of 6 has to lower both the shown and the stored value, or
// the steps would keep a degree their method does not offer.
TEST_F(WorkflowMosaicEditorTest, LeavingTheSampleFreeFitBringsComplexityDownToFour) {
    WorkflowViewModel& model = Model();
    model.Editors().MosaicStitch->PanelGradient().SetMethodIndex(2);
    EXPECT_DOUBLE_EQ(model.Editors().MosaicStitch->PanelGradient().DegreeMax(), 6);
    model.Editors().MosaicStitch->PanelGradient().SetDegree(6);
    EXPECT_EQ(Stored("stitch-g").PanelGradientDegree, 6);
    model.Editors().MosaicStitch->PanelGradient().SetMethodIndex(0);
    EXPECT_DOUBLE_EQ(model.Editors().MosaicStitch->PanelGradient().Degree(), 4);
    EXPECT_EQ(Stored("stitch-g").PanelGradientDegree, 4);
    EXPECT_EQ(Stored("stitch-g").PanelGradientMethod, GradientMethod::BuiltIn);
}

// Method index 1 is Ai, which has no degree to show. Turning the flattening off afterwards leaves
// the method in place: stitch-b still stores Ai.
TEST_F(WorkflowMosaicEditorTest, TheGradientRowsFollowTheMethodAndTheFlattening) {
    WorkflowViewModel& model = Model();
    model.Editors().MosaicStitch->PanelGradient().SetMethodIndex(1);
    EXPECT_TRUE(model.Editors().MosaicStitch->PanelGradient().IsAi());
    EXPECT_FALSE(model.Editors().MosaicStitch->PanelGradient().ShowDegree());
    EXPECT_FALSE(model.Editors().MosaicStitch->PanelGradient().IsBuiltIn());
    model.Editors().MosaicStitch->SetFlattenPanelsFirst(false);
    EXPECT_FALSE(model.Editors().MosaicStitch->FlattenPanelsFirst());
    EXPECT_FALSE(Stored("stitch-b").FlattenPanelsFirst);
    EXPECT_EQ(Stored("stitch-b").PanelGradientMethod, GradientMethod::Ai);
}

// 0.6 is not among the choices, so the editor shows the 75% entry at index 1. The percentages are
// rounded for show as well: 12.5 to 12 and, with one decimal, 1.25 to 1.2. The stored options stay
// as they were until an edit comes.
TEST_F(WorkflowMosaicEditorTest, AScaleOfSixTenthsShowsAsThreeQuartersAndIsWrittenSo) {
    WorkflowViewModel& model = Model(
        MosaicOptions{.ScaleFactor = 0.6, .FeatherFraction = 0.125, .PanelTrims = {}, .EdgeCropFraction = 0.0125});
    EXPECT_EQ(model.Editors().MosaicStitch->ScaleIndex(), 1);
    EXPECT_DOUBLE_EQ(model.Editors().MosaicStitch->FeatherPercent(), 12); // halves go to the even neighbour
    EXPECT_DOUBLE_EQ(model.Editors().MosaicStitch->EdgeCropPercent(), 1.2);
    EXPECT_EQ(model.Writes(), 0);
    // An edit writes the editor's whole state, so this unrelated switch also replaces the stored
    // 0.6 by the 0.75 on show.
    model.Editors().MosaicStitch->SetEqualizePanelFrameCounts(true);
    EXPECT_DOUBLE_EQ(Stored("stitch-r").ScaleFactor, 0.75);
    EXPECT_TRUE(Stored("stitch-g").EqualizePanelFrameCounts);
}

} // namespace
} // namespace halvorn::app
