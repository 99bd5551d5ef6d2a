/*
 * Drives the workflow view model as the step editors do: choose a step by id, read what its editor
 * loaded, move a value, then look at the record in the step's node and at the write count. Each
 * test first builds the model through the fixture, since the helpers for choosing and reading
 * steps go through it. Two parameterised suites cover which editor a step shows and what a single
 * move stores. The remaining tests take the edge cases: repeated and NaN values, moves on an
 * editor of another kind, resets, values past a slider's range and number formats.
 */
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "CountingWorkflow.h"
#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandCombineOptions.h"
#include "common/NumberCulture.h"
#include "edit/StarStretchOptions.h"
#include "viewmodels/workflow/steps/BlendStep.h"
#include "viewmodels/workflow/steps/NarrowbandTuneStep.h"
#include "viewmodels/workflow/steps/StarStretchStep.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using testing::CountingWorkflow;

// Serves both as the start value of the star step and as the expected record, so a test can
// compare the whole struct and notice a field that changed by accident.
const StarStretchOptions RecipeStars{.Brightness = 0.15,
                                     .Saturation = 1.2,
                                     .Tightness = 0,
                                     .ColorKeep = 0.65,
                                     .CoreSoftness = 0.65,
                                     .Strength = 1.0,
                                     .HaloMagenta = 0};

// The counting workflow with a blend step of each kind, the HOO and SHO tunings and a star stretch, options as
// the recipes start them; the HOO tuning holds SII values of its own, which it must give back untouched.
class NarrowbandEditorsTest : public ::testing::Test {
protected:
    // Must run before StepOf, Stored or Choose, which dereference m_model without a check. The
    // steps go into the first workflow while the setup is still owned here; the setup is then
    // moved into the view model.
    WorkflowViewModel& Model() {
        WorkflowSetup setup = m_parts.Setup();
        Workflow& flow = *setup.Workflows[0];
        const NumberCulture& culture = NumberCulture::Invariant();
        std::vector<WorkNode> steps;
        steps.push_back(Step("blend", "Blend Ha into the picture", StepOptions::Of(HaBlendOptions{}, culture)));
        steps.push_back(Step("dual", "Blend Ha and OIII into the picture", StepOptions::Of(HaBlendOptions{}, culture)));
        // The second input is all that sets this step apart from "blend" besides id and title:
        // both start from the same options, yet only this one is expected to report OIII in the
        // blend editor.
        steps.back().SetInput("oiii", Edge{.From = "load", .Port = "main"});
        steps.push_back(Step("hoo", "Tune Ha and OIII",
                             StepOptions::Of(NarrowbandCombineOptions{.SmoothSii = 0.3, .GainSii = 2.5}, culture)));
        steps.push_back(Step("sho", "Tune Ha, OIII and SII", StepOptions::Of(NarrowbandCombineOptions{}, culture)));
        steps.push_back(Step("stars", "Stretch and saturate stars", StepOptions::Of(RecipeStars)));
        // Inserting before end() - 1 keeps the workflow's last node last; the list therefore has
        // to hold at least one node already.
        flow.Nodes.insert(flow.Nodes.end() - 1, steps.begin(), steps.end());
        setup.Culture = &culture;
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
        return *m_model;
    }
    // Gives the live node of the selected item's flow. Tests also assign Options through it, which
    // bypasses the editors and so adds nothing to Writes().
    WorkNode& StepOf(const std::string& id) { return m_model->SelectedItem()->Flow().Node(id); }
    // As gives null when the step holds another kind of record. EXPECT_NE notes the failure but
    // lets the test go on, so a default record is returned instead of dereferencing null.
    template <typename Record> Record Stored(const std::string& id) {
        const Record* record = StepOf(id).Options.As<Record>();
        EXPECT_NE(record, nullptr) << id;
        return record ? *record : Record{};
    }
    // An empty id chooses nothing: the editor kind becomes empty and StepEditor() null.
    void Choose(const std::string& id) { m_model->SetSelectedNodeIdText(QString::fromStdString(id)); }

    // Every step reads the "load" node directly, so the steps don't depend on one another. Run
    // returns an empty map, as these tests edit options and never run the workflow.
    static WorkNode Step(const std::string& id, const std::string& title, StepOptions options) {
        WorkNode node;
        node.Id = id;
        node.Title = title;
        node.Kind = NodeKind::Process;
        node.Options = std::move(options);
        node.PauseBefore = true;
        node.SetInput("in", Edge{.From = "load", .Port = "main"});
        node.Run = [](NodeRun&, const StepOptions&) -> PictureMap { return {}; };
        return node;
    }

    // Declared before m_model so that it is destroyed after it: the model is built on the services
    // this object hands out.
    CountingWorkflow m_parts;
    std::unique_ptr<WorkflowViewModel> m_model;
};

// Sho is needed because the "hoo" and "sho" steps share the editor kind "NarrowbandSmooth" and
// differ only in that flag.
struct ShownCase {
    std::string Step;
    std::string Editor;
    bool HasOiii;
    bool Sho;
};

class NarrowbandEditorShownTest : public NarrowbandEditorsTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(NarrowbandEditorShownTest, EachStepShowsItsEditorAloneAndLoadingStoresNothing) {
    const ShownCase& c = GetParam();
    WorkflowViewModel& model = Model();
    Choose(c.Step);
    EXPECT_EQ(model.StepEditorKind().toStdString(), c.Editor);
    // Both flags are checked for every step, also when their editor isn't the one shown: for
    // "stars" both have to be false.
    EXPECT_EQ(model.Editors().Blend->BlendHasOiii(), c.HasOiii);
    EXPECT_EQ(model.Editors().NarrowbandTune->IsShoSmooth(), c.Sho);
    const WorkflowViewModel::StepEditors& e = model.Editors();
    // The casts give the branches one common type. Any kind other than the two named falls through
    // to the tuning editor.
    QObject* const shown = c.Editor == "Blend"         ? static_cast<QObject*>(e.Blend)
                           : c.Editor == "StarStretch" ? static_cast<QObject*>(e.StarStretch)
                                                       : static_cast<QObject*>(e.NarrowbandTune);
    EXPECT_EQ(model.StepEditor(), shown);
    EXPECT_EQ(model.Writes(), 0);
}

// The step id becomes the test's name, so ids must be unique and hold only characters GoogleTest
// accepts there.
INSTANTIATE_TEST_SUITE_P(Steps, NarrowbandEditorShownTest,
                         ::testing::Values(ShownCase{"blend", "Blend", false, false},
                                           ShownCase{"dual", "Blend", true, false},
                                           ShownCase{"hoo", "NarrowbandSmooth", false, false},
                                           ShownCase{"sho", "NarrowbandSmooth", false, true},
                                           ShownCase{"stars", "StarStretch", false, false}),
                         [](const ::testing::TestParamInfo<ShownCase>& info) { return info.param.Step; });

TEST_F(NarrowbandEditorsTest, StepsInTurnLoadTheirOwnValues) {
    WorkflowViewModel& model = Model();
    // Replaced after the model was built but before the step is chosen, so 2.25 and 0.1 can only
    // show up if choosing a step reads its current record.
    StepOf("sho").Options =
        StepOptions::Of(NarrowbandCombineOptions{.GainHa = 2.25, .ChromaSmooth = 0.1}, NumberCulture::Invariant());
    Choose("blend");
    EXPECT_DOUBLE_EQ(model.Editors().Blend->BlendRed(), 0.85);
    EXPECT_DOUBLE_EQ(model.Editors().Blend->BlendThreshold(), 1.8);
    Choose("sho");
    EXPECT_DOUBLE_EQ(model.Editors().NarrowbandTune->GainHa(), 2.25);
    EXPECT_DOUBLE_EQ(model.Editors().NarrowbandTune->ChromaSmooth(), 0.1);
    Choose("stars");
    EXPECT_DOUBLE_EQ(model.Editors().StarStretch->StarColorKeep(), 0.65);
    EXPECT_DOUBLE_EQ(model.Editors().StarStretch->StarStrength(), 1.0);
    Choose("");
    EXPECT_TRUE(model.StepEditorKind().isEmpty());
    EXPECT_EQ(model.StepEditor(), nullptr);
    EXPECT_DOUBLE_EQ(model.Editors().StarStretch->StarStrength(), 1.0); // kept while nothing is chosen
    EXPECT_EQ(model.Writes(), 0);
}

// Move acts on the model through an editor; Holds then judges the node's stored options.
struct MoveCase {
    std::string Name;
    std::string Step;
    std::function<void(WorkflowViewModel&)> Move;
    std::function<bool(const WorkNode&)> Holds;
};

// Turns a test of one record type into a test of a node, answering false when the node holds
// another type. Record has to be named by the caller, as it can't be deduced from a lambda.
template <typename Record> std::function<bool(const WorkNode&)> Holds(std::function<bool(const Record&)> test) {
    return [test](const WorkNode& node) { return node.Options.As<Record>() && test(*node.Options.As<Record>()); };
}

class NarrowbandMoveTest : public NarrowbandEditorsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(NarrowbandMoveTest, OneMoveStoresOneNewRecordAndLeavesTheOldOneAlone) {
    const MoveCase& c = GetParam();
    WorkflowViewModel& model = Model();
    Choose(c.Step);
    // The copy and its text are both taken before the move. Were the move to alter a record shared
    // with the copy, the copy's text would no longer match beforeText.
    const StepOptions before = StepOf(c.Step).Options;
    const std::string beforeText = before.Text();
    c.Move(model);
    EXPECT_TRUE(c.Holds(StepOf(c.Step))) << StepOf(c.Step).Options.Text();
    EXPECT_EQ(before.Text(), beforeText);
    EXPECT_FALSE(StepOf(c.Step).Options == before);
    EXPECT_EQ(model.Writes(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, NarrowbandMoveTest,
    ::testing::Values(
        MoveCase{"IntoTheRed", "blend", [](WorkflowViewModel& m) { m.Editors().Blend->SetBlendRed(1.0); },
                 Holds<HaBlendOptions>([](const HaBlendOptions& o) { return o == HaBlendOptions{.RedAmount = 1.0}; })},
        MoveCase{
            "OiiiKeptWithoutItsRow", "blend", [](WorkflowViewModel& m) { m.Editors().Blend->SetBlendBalmer(0.2); },
            Holds<HaBlendOptions>([](const HaBlendOptions& o) { return o.OiiiAmount == 0.65 && o.BalmerBlue == 0.2; })},
        MoveCase{"IntoOiii", "dual", [](WorkflowViewModel& m) { m.Editors().Blend->SetBlendOiii(1.2); },
                 Holds<HaBlendOptions>([](const HaBlendOptions& o) { return o.OiiiAmount == 1.2; })},
        MoveCase{"HooGainKeepsSii", "hoo", [](WorkflowViewModel& m) { m.Editors().NarrowbandTune->SetGainHa(1.5); },
                 Holds<NarrowbandCombineOptions>([](const NarrowbandCombineOptions& o) {
                     // Comparing the whole record shows that moving the Ha gain to 1.5 carries the
                     // SII values 0.3 and 2.5 along, though this step isn't an SHO one.
                     return o == NarrowbandCombineOptions{.SmoothSii = 0.3, .GainHa = 1.5, .GainSii = 2.5};
                 })},
        MoveCase{"ShoSiiGain", "sho", [](WorkflowViewModel& m) { m.Editors().NarrowbandTune->SetGainSii(3); },
                 Holds<NarrowbandCombineOptions>([](const NarrowbandCombineOptions& o) { return o.GainSii == 3; })},
        MoveCase{"ColourNoise", "sho", [](WorkflowViewModel& m) { m.Editors().NarrowbandTune->SetChromaSmooth(0.8); },
                 Holds<NarrowbandCombineOptions>([](const NarrowbandCombineOptions& o) {
                     // The untouched Ha gain of 1 shows that the move didn't spill into a
                     // neighbouring field.
                     return o.ChromaSmooth == 0.8 && o.GainHa == 1;
                 })},
        MoveCase{"StarMagenta", "stars", [](WorkflowViewModel& m) { m.Editors().StarStretch->SetStarHaloMagenta(0.4); },
                 Holds<StarStretchOptions>([](const StarStretchOptions& o) {
                     StarStretchOptions expected = RecipeStars;
                     expected.HaloMagenta = 0.4;
                     return o == expected;
                 })}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.Name; });

// NaN never equals itself, so a plain comparison would take the second NaN for a change. Writes go
// 0 after the held 0.85, 1 after the first NaN, and stay 1 after the second.
TEST_F(NarrowbandEditorsTest, TheHeldValueOrNanOverNanStoresAndRaisesNothing) {
    WorkflowViewModel& model = Model();
    Choose("blend");
    QSignalSpy panel(model.Editors().Blend, &StepEditorModel::ValuesChanged);
    model.Editors().Blend->SetBlendRed(0.85);
    EXPECT_EQ(panel.count(), 0);
    EXPECT_EQ(model.Writes(), 0);
    model.Editors().Blend->SetBlendLuminance(std::nan(""));
    EXPECT_EQ(model.Writes(), 1);
    // Only the difference matters here; how many signals one stored move raises is left open.
    const int raised = panel.count();
    model.Editors().Blend->SetBlendLuminance(std::nan(""));
    EXPECT_EQ(panel.count(), raised);
    EXPECT_EQ(model.Writes(), 1);
}

TEST_F(NarrowbandEditorsTest, AMoveOnAStepOfAnotherKindStoresNothing) {
    WorkflowViewModel& model = Model();
    Choose("stars");
    // The editors exist whatever step is chosen, so their setters can be called while a star step
    // is selected; neither may write its own record kind into it.
    model.Editors().Blend->SetBlendRed(1.4);
    model.Editors().NarrowbandTune->SetGainHa(4);
    EXPECT_EQ(model.Writes(), 0);
    EXPECT_EQ(Stored<StarStretchOptions>("stars"), RecipeStars);
}

TEST_F(NarrowbandEditorsTest, NoiseCutGoesBackToTheRecipesValueEvenAfterTheStepWasReplaced) {
    WorkflowViewModel& model = Model();
    Choose("blend");
    model.Editors().Blend->SetBlendThreshold(3.1);
    EXPECT_EQ(model.Editors().Blend->DefaultOf("BlendThreshold"), 1.8);
    // Settings read from a file replace the record; the reset still answers with the recipe's value.
    StepOf("blend").Options = StepOptions::Of(HaBlendOptions{.Threshold = 0.5}, NumberCulture::Invariant());
    // Leaving the step and choosing it again makes the editor load the replaced record, hence 0.5
    // rather than the 3.1 set before.
    Choose("");
    Choose("blend");
    EXPECT_DOUBLE_EQ(model.Editors().Blend->BlendThreshold(), 0.5);
    model.Editors().Blend->SetBlendThreshold(*model.Editors().Blend->DefaultOf("BlendThreshold"));
    EXPECT_DOUBLE_EQ(Stored<HaBlendOptions>("blend").Threshold, 1.8);
    // A name from another editor has no default here and gives an empty optional.
    EXPECT_EQ(model.Editors().Blend->DefaultOf("GainHa"), std::nullopt);
}

TEST_F(NarrowbandEditorsTest, AValueBeyondTheSliderIsShownAsStoredAndGoesBackUnchanged) {
    WorkflowViewModel& model = Model();
    StepOf("sho").Options = StepOptions::Of(NarrowbandCombineOptions{.GainOiii = 9}, NumberCulture::Invariant());
    Choose("sho");
    EXPECT_DOUBLE_EQ(model.Editors().NarrowbandTune->GainOiii(), 9);
    EXPECT_EQ(model.FormatLike(model.Editors().NarrowbandTune->GainOiii(), "0.00"), "9.00");
    EXPECT_EQ(model.Writes(), 0);
    // Moving one value stores a whole new record, so a GainOiii cut to the slider's range on
    // loading would be lost at this point; it has to remain 9.
    model.Editors().NarrowbandTune->SetGainHa(2);
    EXPECT_DOUBLE_EQ(Stored<NarrowbandCombineOptions>("sho").GainOiii, 9);
}

TEST_F(NarrowbandEditorsTest, TheSlidersLowestStarBrightnessReachesTheLookAsTheEnginesBound) {
    WorkflowViewModel& model = Model();
    Choose("stars");
    model.Editors().StarStretch->SetStarBrightness(0.01);
    const StarStretchOptions stored = Stored<StarStretchOptions>("stars");
    EXPECT_DOUBLE_EQ(stored.Brightness, 0.01);
    EXPECT_DOUBLE_EQ(stored.ToLayerLook().Brightness, 0.02);
}

// A "0.00" pattern fixes the decimals, while "P0" shows a fraction as a whole percentage with a
// space before the sign: 0.08 reads "8 %".
struct ReadOutCase {
    double Value;
    std::string Pattern;
    std::string Text;
};

TEST_F(NarrowbandEditorsTest, TheReadOutsShowTheStoredFractions) {
    WorkflowViewModel& model = Model();
    for (const ReadOutCase& c : {ReadOutCase{0.85, "0.00", "0.85"}, ReadOutCase{1.8, "0.0", "1.8"},
                                 ReadOutCase{0.08, "P0", "8 %"}, ReadOutCase{0.45, "P0", "45 %"}}) {
        EXPECT_EQ(model.FormatLike(c.Value, QString::fromStdString(c.Pattern)).toStdString(), c.Text) << c.Pattern;
    }
    Choose("blend");
    // The editor itself hands out the fraction 0.08, not 8; percentages exist only in the
    // formatted text.
    EXPECT_DOUBLE_EQ(model.Editors().Blend->BlendBalmer(), 0.08);
}

} // namespace
} // namespace halvorn::app
