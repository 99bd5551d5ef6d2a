/*
 * Drives an editor's look settings through its public setters and checks what each change leaves
 * behind: the history's steps, the stored look of each layer, the pipeline's look and the
 * defaults. The table test runs short scripts of changes against a hand-driven clock, because
 * whether two changes become one step depends on the time between them as well as on the setting.
 * The later tests cover the conversion between control values and stored ones, the loading of a
 * look when the layer changes, and the wording of a change on its own, without an editor.
 */
#include "EditorFixture.h"

#include "viewmodels/editor/LookTexts.h"

#include <chrono>
#include <functional>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

class EditorLooks : public EditorFixture {
protected:
    // The texts of the history's steps, oldest first.
    static std::vector<std::string> Steps(const EditorViewModel& editor) {
        std::vector<std::string> texts;
        for (const EditState& step : editor.HistorySteps()) {
            texts.push_back(step.Text);
        }
        return texts;
    }
};

// One script of changes and the texts it must leave. Act is handed the manual services along with
// the editor so that it can move the clock between changes; no real time has to pass.
struct LookCase {
    const char* Name;
    bool Stars; // on an editor with a stars layer, the stars layer active
    std::function<void(EditorViewModel&, testing::ManualServices&)> Act;
    std::vector<std::string> Expected; // every step's text after the opening step
};

// Each case gets a fresh editor, so no step or clock gap carries over from the case before it.
TEST_F(EditorLooks, ChangesBecomeStepsThatMerge) {
    const LookCase cases[] = {
        {"two brightness changes 1 s apart merge, described from the step before",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetBrightness(0.15);
             clock.Advance(1000ms);
             // The merged step is worded from the state before the first change to the state after
             // the last, so the 0.15 in between never shows: 0.11 to 0.15 to 0.20 reads as one
             // change to 0.20.
             e.Look()->SetBrightness(0.2);
         },
         {"Picture: Background 0.20"}},
        {"a change back to where the step began removes it",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetBrightness(0.2);
             clock.Advance(1000ms);
             // 0.11 is the picture layer's default brightness. The merged step would then end
             // where it started, so it is dropped and only the opening step remains.
             e.Look()->SetBrightness(0.11);
         },
         {}},
        {"changes 2.5 s apart are two steps",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetBrightness(0.15);
             // Together with the 2400 ms case further down this brackets the merge window: a gap
             // of 2.4 s still merges and one of 2.5 s does not.
             clock.Advance(2500ms);
             e.Look()->SetBrightness(0.2);
         },
         {"Picture: Background 0.15", "Picture: Background 0.20"}},
        {"SCNR amount and mode share a key",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetScnrAmount(0.5);
             clock.Advance(500ms);
             // The mode change joins the amount's step although it is another setter, and the one
             // text carries both values.
             e.Look()->SetScnrMode(1);
         },
         {"Picture: SCNR green 0.50 (maximum neutral)"}},
        {"brightness then white are two steps",
         false,
         [](EditorViewModel& e, auto&) {
             e.Look()->SetBrightness(0.2);
             // The clock has not moved here, so it is the different setting and not the time that
             // keeps these two apart.
             e.Look()->SetWhite(0.9);
         },
         {"Picture: Background 0.20", "Picture: White point 0.90"}},
        {"a value the property holds does nothing",
         false,
         [](EditorViewModel& e, auto&) { e.Look()->SetBrightness(0.11); },
         {}},
        {"star settings on the picture layer are not described",
         false,
         [](EditorViewModel& e, auto&) {
             e.Look()->SetOpacity(0.5);
             e.Look()->SetStarReduce(0.3);
             e.Look()->SetStarReduceMode(1);
             e.Look()->SetHaloMagenta(0.4);
         },
         {}},
        {"star settings on the stars layer are",
         true,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetOpacity(0.5);
             // A gap of 3 s is past the merge window, so each change here stands as its own step.
             // The mode change repeats the reduction's amount, 0.30, because amount and mode are
             // worded together.
             clock.Advance(3s);
             e.Look()->SetStarReduce(0.3);
             clock.Advance(3s);
             e.Look()->SetStarReduceMode(1);
             clock.Advance(3s);
             e.Look()->SetHaloMagenta(0.4);
         },
         {"Stars: Star strength 0.50", "Stars: Star reduction 0.30 (halos)", "Stars: Star reduction 0.30 (whole stars)",
          "Stars: Magenta halos 0.40"}},
        {"a red curve of four points on the stars layer",
         true,
         [](EditorViewModel& e, auto&) {
             // The channel has to be chosen first, since SetCurrentCurve writes to whichever
             // channel is selected; 1 is red.
             e.Look()->SetCurveChannel(1);
             const CurvePoint points[] = {{0, 0}, {0.3, 0.4}, {0.6, 0.7}, {1, 1}};
             e.Look()->SetCurrentCurve(ToneCurve(points));
         },
         {"Stars: Red curve (4 points)"}},
        {"hue in degrees", false, [](EditorViewModel& e, auto&) { e.Look()->SetHueRed(30); }, {"Picture: Red hue +30\u00b0"}},
        {"signed values and the stretch mode",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetShadows(-0.25);
             clock.Advance(3s);
             e.Look()->SetStretchModeIndex(1);
         },
         {"Picture: Shadows -0.25", "Picture: MTF stretch"}},
        {"the look reset never merges and names itself",
         false,
         [](EditorViewModel& e, auto&) {
             e.Look()->SetBrightness(0.2);
             // No time passes before either reset. The first still stands apart from the
             // brightness step, and the second finds nothing left to reset and adds no step.
             e.ResetLook();
             e.ResetLook();
         },
         {"Picture: Background 0.20", "Picture: reset stretch, curves and color"}},
        {"the automatic stretch",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetBlackClip(-1.5);
             clock.Advance(3s);
             e.ResetStretch();
         },
         {"Picture: Black point -1.5", "Picture: automatic stretch"}},
        {"a hue reset of hues at 0 records nothing",
         false,
         [](EditorViewModel& e, auto&) {
             // The page decides what ResetColorSaturation resets: 2 means the hues, 1 the
             // brightnesses, and an editor still on its opening page resets the saturations. The
             // hues are already 0 here, so nothing changes.
             e.Look()->SetByColorPage(2);
             e.ResetColorSaturation();
         },
         {}},
        {"back to the hyperbolic stretch",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetStretchModeIndex(1);
             clock.Advance(3s);
             e.Look()->SetStretchModeIndex(0);
         },
         {"Picture: MTF stretch", "Picture: Hyperbolic stretch"}},
        {"star reduction turned off",
         true,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetStarReduce(0.3);
             clock.Advance(3s);
             e.Look()->SetStarReduce(0);
         },
         {"Stars: Star reduction 0.30 (halos)", "Stars: Star reduction off"}},
        {"a signed value that rounds to zero has no sign",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetTemperature(0.25);
             clock.Advance(3s);
             // 0.001 rounds to zero at two decimals, and the text must then read 0, not +0.00.
             e.Look()->SetTint(0.001);
         },
         {"Picture: Temperature +0.25", "Picture: Tint 0"}},
        {"two changes of one setting 2.4 s apart merge",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetContrast(0.1);
             clock.Advance(2400ms);
             e.Look()->SetContrast(-0.2);
         },
         {"Picture: Contrast -0.20"}},
        {"a brightness reset is a step of its own between slider steps",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetByColorPage(1);
             e.Look()->SetLumRed(0.5);
             clock.Advance(3s);
             e.ResetColorSaturation();
             // One second is well inside the merge window, yet the next slider change starts a new
             // step because a reset accepts no merging. The last reset likewise follows the slider
             // with no gap at all.
             clock.Advance(1s);
             e.Look()->SetLumRed(0.7);
             e.ResetColorSaturation();
         },
         {"Picture: Red brightness 0.50", "Picture: reset color brightness", "Picture: Red brightness 0.70",
          "Picture: reset color brightness"}},
        {"a saturation reset",
         false,
         [](EditorViewModel& e, auto& clock) {
             e.Look()->SetSatGreen(0.5);
             clock.Advance(3s);
             e.ResetColorSaturation();
         },
         {"Picture: Green sat 0.50", "Picture: reset color saturation"}},
    };
    for (const auto& c : cases) {
        const auto editor = c.Stars ? WithStars() : Colour();
        // Selecting a layer records no step, so the expected list is the same whether or not this
        // runs.
        if (c.Stars) {
            editor->SelectLayer(1);
        }
        c.Act(*editor, m_services);
        // The opening step is put in front here so that the cases list only their own; an empty
        // Expected therefore means exactly one step.
        std::vector<std::string> expected{"Opened \u00b7 stack"};
        expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
        EXPECT_EQ(Steps(*editor), expected) << c.Name;
        // The current step must be the newest. With two expected changes the list holds three
        // texts and the index is 2.
        EXPECT_EQ(editor->Steps()->StepIndex(), static_cast<int>(expected.size()) - 1) << c.Name;
    }
}

// No time passes between opening and the change, but the opening step must not absorb it, or there
// would be nothing to go back to.
TEST_F(EditorLooks, TheFirstChangeAfterOpeningIsANewStep) {
    const auto editor = Colour();
    editor->Look()->SetBrightness(0.2);
    ASSERT_EQ(editor->HistorySteps().size(), 2u);
    // The key joins the layer's index and the setting.
    EXPECT_EQ(editor->HistorySteps()[1].Key, "look0:brightness");
    EXPECT_EQ(editor->Looks()[0].Brightness, 0.2);
    EXPECT_EQ(editor->Pipeline().Look().Brightness, 0.2);
    // The opening step keeps its own looks; the change must not reach back into them.
    EXPECT_EQ(editor->HistorySteps()[0].Looks[0].Brightness, LayerLook::Default(LayerKind::Sky).Brightness);
}

TEST_F(EditorLooks, ConversionsGoBothWays) {
    const auto editor = WithStars();
    editor->Look()->SetHueRed(30);
    // The control works in degrees and the look stores a fraction: 30 becomes 0.5.
    EXPECT_DOUBLE_EQ(editor->Looks()[0].HueRed, 0.5);
    EXPECT_EQ(editor->DefaultOf("HueRed"), 0.0);
    // One control index stands for two stored fields. Index 3 is maximum neutral with magenta;
    // index 1, used in the table above, is the same method for green.
    editor->Look()->SetScnrMode(3);
    EXPECT_EQ(editor->Looks()[0].ScnrMode, ScnrMethod::MaximumNeutral);
    EXPECT_TRUE(editor->Looks()[0].ScnrMagenta);
    // Leaving the layer and coming back reloads the controls from the stored look, which exercises
    // the conversion in the other direction.
    editor->SelectLayer(1);
    editor->SelectLayer(0);
    EXPECT_EQ(editor->Look()->ScnrMode(), 3);
    EXPECT_DOUBLE_EQ(editor->Look()->HueRed(), 30);
    editor->Look()->SetStretchModeIndex(1);
    EXPECT_EQ(editor->Looks()[0].Mode, StretchMode::Mtf);
}

TEST_F(EditorLooks, LoadingALookRecordsAndRendersNothing) {
    const auto editor = WithStars();
    // Taken after the editor is made, so requests from opening it are not counted against the
    // layer switch.
    const int requests = editor->Counters().RenderRequests;
    editor->SelectLayer(1);
    EXPECT_EQ(editor->HistorySteps().size(), 1u);
    EXPECT_EQ(editor->Counters().RenderRequests, requests);
    EXPECT_EQ(editor->Looks()[1], LayerLook::Default(LayerKind::Stars));
}

// The picture layer's slider ends at 0.6, so a look of 0.8 shows as 0.6. Loading must not write
// the held value back, or merely opening a picture would change how it looks.
TEST_F(EditorLooks, BrightnessIsHeldToTheSliderWhileTheLookKeepsItsOwn) {
    EditorSource source = SourceOf(GeneratedPicture(3, 32, 32));
    LayerLook look = LayerLook::Default(LayerKind::Sky);
    look.Brightness = 0.8;
    source.InitialLook = look;
    const auto editor = Make(std::move(source));
    EXPECT_DOUBLE_EQ(editor->Look()->Brightness(), 0.6);
    EXPECT_DOUBLE_EQ(editor->Looks()[0].Brightness, 0.8);
}

TEST_F(EditorLooks, DefaultsComeFromTheBaseLook) {
    const auto editor = Colour();
    EXPECT_EQ(editor->DefaultOf("Brightness"), 0.11);
    EXPECT_EQ(editor->DefaultOf("BlurPsf"), 3.0);
    EXPECT_EQ(editor->DefaultOf("NotesDensity"), 0.7);
    // An existing property can have no default to offer, and names are matched by exact case, so
    // these three all give nullopt.
    EXPECT_EQ(editor->DefaultOf("ScnrMode"), std::nullopt);
    EXPECT_EQ(editor->DefaultOf("brightness"), std::nullopt);
    EXPECT_EQ(editor->DefaultOf("Nothing"), std::nullopt);
    // Changing to the merged look also moves the defaults: brightness goes from 0.11 to 0.5 on the
    // same editor.
    editor->ChangeLook([](LayerLook) { return LayerLook::IdentityMerged(); }, std::nullopt, "merge");
    EXPECT_EQ(editor->DefaultOf("Brightness"), 0.5);
    const auto split = WithStars();
    split->SelectLayer(1);
    EXPECT_EQ(split->DefaultOf("Brightness"), 0.15);
}

// The selected channel decides the curve read and written, its colour and its history key.
TEST_F(EditorLooks, TheCurveFollowsItsChannel) {
    const auto editor = Colour();
    const CurvePoint points[] = {{0, 0}, {0.5, 0.7}, {1, 1}};
    editor->Look()->SetCurveChannel(2);
    EXPECT_EQ(editor->Look()->CurveColor(), QColor("#5FD06E"));
    editor->Look()->SetCurrentCurve(ToneCurve(points));
    EXPECT_EQ(editor->Looks()[0].Green.Points().size(), 3u);
    EXPECT_TRUE(editor->Looks()[0].Master.IsIdentity());
    EXPECT_EQ(editor->HistorySteps().back().Key, "look0:curve2");
    editor->Look()->SetCurveChannel(0);
    EXPECT_TRUE(editor->Look()->CurrentCurve().IsIdentity());
    EXPECT_EQ(editor->Look()->CurveColor(), QColor("#E6EDF3"));
    // Two steps are the opening and the one curve; switching channels adds none.
    EXPECT_EQ(editor->HistorySteps().size(), 2u);
}

// Only the amounts follow the culture: reduction and SCNR print 0,25 and 0,50, while brightness
// keeps its point as 0.20. The third argument is the layer, and 1 gives the star wording.
TEST(LookTexts, DescribesInTheUsersCultureOnlyTheAmounts) {
    const NumberCulture comma{.DecimalSeparator = ","};
    LayerLook before = LayerLook::Default(LayerKind::Stars);
    LayerLook after = before;
    after.StarReduce = 0.25;
    after.ScnrAmount = 0.5;
    after.ScnrMagenta = true;
    after.Brightness = 0.2;
    // The parts come in the describer's own order, not that of the assignments: brightness was set
    // last and is named first.
    EXPECT_EQ(DescribeLookChange(before, after, 1, comma),
              "Star brightness 0.20, Star reduction 0,25 (halos), SCNR magenta 0,50 (average neutral)");
    EXPECT_EQ(DescribeLookChange(before, before, 1, comma), "");
    after = before;
    after.ScnrAmount = 0;
    after.ScnrMode = ScnrMethod::MaximumNeutral;
    // An amount of 0 is worded as off, and the changed method is left out because it has no effect
    // then.
    EXPECT_EQ(DescribeLookChange(before, after, 0, comma), "SCNR off");
    // This copy must come before the next line, which bends only the earlier look's curve; going
    // from a bent curve to a straight one reads as a reset.
    after = before;
    before.Master = ToneCurve(std::vector<CurvePoint>{{0, 0}, {0.5, 0.6}, {1, 1}});
    EXPECT_EQ(DescribeLookChange(before, after, 0, comma), "RGB curve reset");
}

} // namespace
} // namespace halvorn::app
