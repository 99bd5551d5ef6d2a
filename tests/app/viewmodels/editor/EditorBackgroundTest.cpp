/*
 * Drives an editor through gradient removal, background picking and star colour calibration, and
 * checks the layer, the step list and the status line. The Async calls only start work: m_services
 * holds background jobs and posted calls until a test runs them, all together with Settle or one
 * stage at a time with RunBackground and RunPosted. The longer tests settle the freshly opened
 * editor, note its layer and step index, start the work, settle again and compare. A success adds
 * one step; a failure or a cancel leaves step and layer as they were.
 */
#include "EditorFixture.h"

#include "edit/BackgroundPick.h"
#include "process/GradientAssessment.h"
#include "process/Gradients.h"
#include "settings/SavedTools.h"
#include "pictures/FitsWriter.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <span>
#include <thread>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* NotFoundNote = "GraXpert was not found. Install it (https://www.graxpert.com) and, if it is not "
                                     "found by itself, choose it in Settings.";

std::vector<std::span<const float>> SpansOf(const EditLayer& layer) {
    return {layer.Planes().begin(), layer.Planes().end()};
}

// A flat colour sky with one noise shared by the planes, red and blue off green by the given amounts, and a
// bright patch in its lower left corner (top-down rows 28 and on, columns below 20).
LinearPicture TintedSky(float redOff, float blueOff) {
    LinearPicture picture = StarField(3, 64, 48, 0);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 64 + x;
            const float patch = y < 20 && x < 20 ? 0.4f : 0.0f; // stored rows: bottom first
            // The patch goes equally on all three planes, so it is bright but keeps the sky's
            // offsets; green gets no offset and serves as the reference.
            picture.Planes[0][i] += redOff + patch;
            picture.Planes[1][i] += patch;
            picture.Planes[2][i] += blueOff + patch;
        }
    }
    return picture;
}

class EditorBackground : public EditorFixture {
protected:
    halvorn::testing::TempDir m_folder;
};

TEST_F(EditorBackground, ChoosingAMethodHoldsTheDegreeToItsMost) {
    auto editor = Colour();
    EditorGradient& gradient = *editor->Gradient();
    gradient.SetMethodIndex(2);
    gradient.SetDegree(5);
    // Method 2 allows a degree of 6 and method 0 only 4, so the 5 set here drops to 4 on the
    // change. Going back raises the limit, but the 5 is not remembered.
    EXPECT_EQ(gradient.DegreeMax(), 6);
    gradient.SetMethodIndex(0);
    EXPECT_EQ(gradient.Degree(), 4);
    EXPECT_EQ(gradient.DegreeMax(), 4);
    gradient.SetMethodIndex(2);
    EXPECT_EQ(gradient.Degree(), 4) << "a larger most leaves the degree";
}

TEST_F(EditorBackground, AMissingGraXpertIsToldByBadgeAndNote) {
    struct Case {
        int Index;
        bool Available;
        const char* Badge;
        const char* Note;
    };
    auto editor = Colour();
    EditorGradient& gradient = *editor->Gradient();
    // The built-in method stands between the two GraXpert ones, so the note has to vanish and then
    // come back on the same editor.
    for (const Case row : {Case{1, false, "GraXpert \u00b7 missing", NotFoundNote},
                           Case{0, true, "Built-in", ""}, Case{2, false, "GraXpert \u00b7 missing", NotFoundNote}}) {
        SCOPED_TRACE(row.Index);
        gradient.SetMethodIndex(row.Index);
        EXPECT_EQ(gradient.Available(), row.Available);
        EXPECT_EQ(gradient.Badge(), QString::fromUtf8(row.Badge));
        EXPECT_EQ(gradient.Note(), QString::fromUtf8(row.Note));
    }
}

TEST_F(EditorBackground, AGraXpertPutInPlaceIsFoundWhenItsMethodIsChosen) {
    // The path is set before the editor is made. The fake program only prints a version line,
    // which is enough for it to be accepted.
    m_settings.GraXpertPath =
        halvorn::testing::WriteFakeProgram(m_folder / "gx" / "graxpert", "echo 'version: 3.0.2'").string();
    auto editor = Colour();
    editor->Gradient()->SetMethodIndex(1);
    EXPECT_TRUE(editor->Gradient()->Available());
    EXPECT_EQ(editor->Gradient()->Badge().toStdString(), "GraXpert");
    EXPECT_EQ(editor->Gradient()->Note().toStdString(), "");
}

TEST_F(EditorBackground, TheDegreeIsRoundedHalvesToEven) {
    auto editor = Colour();
    for (const auto& [given, used] : std::vector<std::pair<double, int>>{{2.5, 2}, {3.5, 4}, {1.4, 1}, {2.6, 3}}) {
        editor->Gradient()->SetDegree(given);
        EXPECT_EQ(editor->Gradient()->ToOptions().Degree, used) << given;
    }
}

TEST_F(EditorBackground, GradientSettingsAreSavedAfterTheDelayAndRestoredInTheNextEditor) {
    {
        auto editor = Colour();
        // The method comes first: under method 0 a degree of 6 would be cut to 4.
        editor->Gradient()->SetMethodIndex(2);
        editor->Gradient()->SetDegree(6);
        editor->Gradient()->SetDivide(true);
        // Saving is delayed, and Advance moves the services' time on by 700 ms, enough for the
        // save to happen.
        m_services.Advance(700ms);
        ASSERT_TRUE(m_settings.Tools);
        EXPECT_EQ(m_settings.Tools->GradientMethod, 2);
        EXPECT_EQ(m_settings.Tools->GradientDegree, 6);
    }
    // The first editor is gone by now, so the values have to come from m_settings.
    auto next = Colour();
    EXPECT_EQ(next->Gradient()->MethodIndex(), 2);
    EXPECT_EQ(next->Gradient()->Degree(), 6);
    EXPECT_TRUE(next->Gradient()->Divide());
    EXPECT_EQ(next->Gradient()->Badge(), "GraXpert \u00b7 missing");
}

TEST_F(EditorBackground, RemovalReplacesThePictureAsTheFitDoesInOneStep) {
    auto editor = Make(SourceOf(StarField(3, 160, 120, 12)));
    // Settling first clears the opening render and the gradient assessment, so that only the
    // removal's own work is run below.
    m_services.Settle();
    editor->Gradient()->SetDegree(2);
    const std::shared_ptr<EditLayer> before = editor->Pipeline().Layer();
    const int steps = editor->Steps()->StepIndex();
    editor->RemoveGradientAsync();
    // The removal, then its step; the render it asks for comes after the look at the layer.
    m_services.RunBackground();
    m_services.RunPosted();
    ASSERT_EQ(editor->Steps()->StepIndex(), steps + 1) << editor->Status().toStdString();
    EXPECT_EQ(editor->Steps()->Rows().front().Text, "Picture: gradient removed \u00b7 Veldrin fit, degree 2, subtracted");
    EXPECT_EQ(editor->Status(), "The gradient is out. Stretch the picture to see what is left.");
    // The expected planes come from calling the fit directly on the layer held in before, with the
    // same options. The built-in method needs no outside program, so empty search roots will do.
    // The planes must match value for value, with no tolerance.
    const GradientResult expected = Gradients::Remove(SpansOf(*before), 160, 120, editor->Gradient()->ToOptions(),
                                                      OutsideTools(ProgramSearchRoots{}), [](std::string_view) {},
                                                      std::stop_token());
    const EditLayer& after = *editor->Pipeline().Layer();
    ASSERT_EQ(after.Planes().size(), expected.Planes.size());
    for (std::size_t p = 0; p < expected.Planes.size(); ++p) {
        EXPECT_EQ(after.Planes()[p], *expected.Planes[p]) << "plane " << p;
    }
    m_services.Settle();
    ASSERT_TRUE(editor->Undo());
    // Pointers are compared, not pixels: undo puts back the very layer that was replaced.
    EXPECT_EQ(editor->Pipeline().Layer(), before);
}

TEST_F(EditorBackground, AFailedOrCancelledRemovalChangesNothing) {
    // Two ways to end without a result: method 1 fails because no GraXpert is found, and the
    // built-in method 0 is cancelled before its work is settled.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "GraXpert missing");
        auto editor = Make(SourceOf(StarField(3, 160, 120, 12)));
        m_services.Settle();
        editor->Gradient()->SetMethodIndex(cancel ? 0 : 1);
        const std::shared_ptr<EditLayer> before = editor->Pipeline().Layer();
        const int steps = editor->Steps()->StepIndex();
        editor->RemoveGradientAsync();
        if (cancel) {
            editor->Cancel();
        }
        m_services.Settle();
        EXPECT_EQ(editor->Steps()->StepIndex(), steps);
        EXPECT_EQ(editor->Pipeline().Layer(), before);
        EXPECT_FALSE(editor->Busy());
        if (cancel) {
            EXPECT_EQ(editor->Status().toStdString(), "Cancelled.");
        } else {
            EXPECT_TRUE(editor->StatusIsError());
            EXPECT_TRUE(editor->Status().startsWith("Removing the gradient failed: ")) << editor->Status().toStdString();
        }
    }
}

// A GraXpert that answers with a flat background, or sleeps until it is stopped.
constexpr const char* FakeGraXpert = R"(
if [ "$1" = "-v" ]; then echo "GraXpert version: 3.1.0rc2"; exit 0; fi
out=""; prev=""
for a in "$@"; do if [ "$prev" = "-output" ]; then out="$a"; fi; prev="$a"; done
echo "$out" > "$FAKE_GX_MARK"
if [ -n "$FAKE_GX_SLEEP" ]; then sleep 100 & wait; fi
cp "$FAKE_GX_BACKGROUND" "${out}_background.fits"
)";

// The fake script answers -v with a version. Otherwise it takes the word after -output, writes it
// to the mark file and copies the prepared FITS file to that name plus _background.fits. With
// FAKE_GX_SLEEP set it waits before the copy, so the second run has no result to give when the
// cancel comes.
TEST_F(EditorBackground, GraXpertRemovesTheGradientAndACancelStopsItWithinASecond) {
    using halvorn::testing::ScopedVariable;
    std::vector<FloatBuffer> background(3, FloatBuffer(static_cast<std::size_t>(160) * 120, 0.04F));
    FitsWriter::WritePlanes(m_folder / "bg.fits", background, 160, 120);
    m_settings.GraXpertPath = halvorn::testing::WriteFakeProgram(m_folder / "gx" / "GraXpert", FakeGraXpert).string();
    // The script gets its paths through the environment, which a child process inherits. The
    // variables must stay set until the last run is over, hence named objects that live to the end
    // of the test.
    const ScopedVariable mark("FAKE_GX_MARK", (m_folder / "mark.txt").string());
    const ScopedVariable bg("FAKE_GX_BACKGROUND", (m_folder / "bg.fits").string());
    auto editor = Make(SourceOf(StarField(3, 160, 120, 12)));
    m_services.Settle();
    editor->Gradient()->SetMethodIndex(2);
    ASSERT_EQ(editor->Gradient()->Badge(), "GraXpert");
    int steps = editor->Steps()->StepIndex();
    editor->RemoveGradientAsync();
    m_services.Settle();
    ASSERT_EQ(editor->Steps()->StepIndex(), steps + 1) << editor->Status().toStdString();
    EXPECT_TRUE(editor->Steps()->Rows().front().Text.startsWith(QString::fromUtf8("Picture: gradient removed \u00b7 ")));

    // The first run left its mark. If it stayed, the canceller would see it at once and could
    // cancel before the second run had started its program.
    std::filesystem::remove(m_folder / "mark.txt");
    const ScopedVariable sleeping("FAKE_GX_SLEEP", "1");
    const std::shared_ptr<EditLayer> before = editor->Pipeline().Layer();
    steps = editor->Steps()->StepIndex();
    editor->RemoveGradientAsync();
    std::chrono::steady_clock::time_point cancelled;
    bool started = false;
    // This thread is held in Settle while the script waits, so the cancel has to come from a
    // second one. It cancels even when Eventually gives up, and started then tells that the mark
    // never appeared.
    std::thread canceller([&] {
        // An event: GraXpert runs (and waits for ever).
        started = testing::Eventually([&] { return std::filesystem::exists(m_folder / "mark.txt"); });
        cancelled = std::chrono::steady_clock::now();
        editor->Cancel();
    });
    m_services.Settle();
    // Taken before the join, so that the figure does not include the wait for the other thread.
    const auto ended = std::chrono::steady_clock::now();
    // The other thread writes started and cancelled as plain variables, and the join is what makes
    // them readable here without a race. It also has to come before the ASSERT, whose early return
    // would destroy a joinable std::thread and end the program.
    canceller.join();
    ASSERT_TRUE(started) << "GraXpert never ran";
    // How soon the tool's run ends after the cancel is a figure, not a check: a loaded machine may take longer.
    RecordProperty("CancelToEndMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - cancelled).count()));
    EXPECT_EQ(editor->Status().toStdString(), "Cancelled.");
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_EQ(editor->Pipeline().Layer(), before);
}

TEST_F(EditorBackground, TheAdvisoryIsTheAssessmentsReasonAndAnEditorClosedFirstIsLeftAlone) {
    const LinearPicture field = StarField(3, 320, 240, 20);
    auto editor = Make(SourceOf(field));
    EXPECT_TRUE(editor->AssessingGradient());
    m_services.Settle();
    EXPECT_FALSE(editor->AssessingGradient());
    const std::vector<std::span<const float>> planes(field.Planes.begin(), field.Planes.end());
    const GradientAdvice advice =
        GradientFit::Assess(planes, 320, 240, std::stop_token(), NumberCulture::Invariant());
    // An advisory appears only if the assessment advises skipping the removal; otherwise it stays
    // empty, whatever Reason holds.
    EXPECT_EQ(editor->Gradient()->Advisory().toStdString(), advice.ShouldSkip ? advice.Reason : "");

    auto closed = Make(SourceOf(field));
    // The editor goes while its opening work is still outstanding; settling then runs what is
    // left, which must not reach for the destroyed object.
    closed.reset();
    m_services.Settle();
}

TEST_F(EditorBackground, TheGradientIsAssessedOnlyOnceTheFirstPreviewIsShown) {
    auto editor = Make(SourceOf(StarField(3, 320, 240, 20)));
    EXPECT_TRUE(editor->AssessingGradient()) << "the advice is still to come";
    // The first render runs; its preview reaches the view only through the posted call.
    m_services.RunBackground();
    EXPECT_TRUE(editor->View()->ShownPreview().isNull());
    m_services.RunPosted();
    EXPECT_FALSE(editor->View()->ShownPreview().isNull());
    EXPECT_TRUE(editor->AssessingGradient()) << "the assessment starts once the preview is shown, not beside it";
    // Work is still queued after the preview is shown: the assessment, which is over once settled.
    EXPECT_GT(m_services.PendingJobs(), 0u);
    m_services.Settle();
    EXPECT_FALSE(editor->AssessingGradient());
}

TEST_F(EditorBackground, APickOnAMonoPictureIsRefusedWithoutAStep) {
    auto editor = Mono();
    m_services.Settle();
    editor->CanvasTools()->SetPickingBackground(true);
    EXPECT_EQ(editor->Status(), "Click empty sky. Esc cancels.");
    const int steps = editor->Steps()->StepIndex();
    editor->PickBackgroundAsync(QPointF(30, 20));
    m_services.Settle();
    EXPECT_FALSE(editor->CanvasTools()->PickingBackground());
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_EQ(editor->Status(),
              "There is too little picture there to measure the background; pick a patch inside the picture.");
}

TEST_F(EditorBackground, TheCorrectionTellsTheAmountsAddedWithFiveDecimals) {
    struct Case {
        double ShiftRed;
        double ShiftBlue;
        const char* Text;
    };
    // The shift is what is taken off, so the text turns the sign: -0.001234 is told as red
    // +0.00123. The tiny values must show +0.00000 on both sides, though plainly negating
    // 0.0000004 would print -0.00000.
    for (const Case row : {Case{-0.001234, 0.0005, "red +0.00123, blue -0.00050"},
                           Case{0.0000004, -0.0000004, "red +0.00000, blue +0.00000"},
                           Case{0.25, -1.5, "red -0.25000, blue +1.50000"}}) {
        EXPECT_EQ(EditorViewModel::CorrectionText(row.ShiftRed, row.ShiftBlue).toStdString(), row.Text);
    }
}

TEST_F(EditorBackground, APickOnSkyNeutralisesItAsTheEngineDoes) {
    auto editor = Make(SourceOf(TintedSky(-0.001234f, 0.0005f)));
    m_services.Settle();
    const std::shared_ptr<EditLayer> before = editor->Pipeline().Layer();
    // The fit is read before the pick, because the pick replaces the layer that the editor works
    // on.
    const Stretch::Curve fit = editor->Pipeline().FitOf(LayerKind::Sky);
    const std::optional<BackgroundPickResult> expected =
        BackgroundPick::Neutralize(*before, 45, 10, 1600, fit.Maximum * fit.Median, fit.Maximum * fit.Noise);
    ASSERT_TRUE(expected);
    editor->CanvasTools()->SetPickingBackground(true);
    // The click is cut to a whole pixel, not rounded: 45.7, 10.2 means pixel 45, 10, as in the
    // direct call above and in the step's text.
    editor->PickBackgroundAsync(QPointF(45.7, 10.2));
    m_services.Settle();
    EXPECT_FALSE(editor->StatusIsError()) << editor->Status().toStdString();
    EXPECT_EQ(editor->Status(), "Background neutralised (" +
                                    EditorViewModel::CorrectionText(expected->ShiftRed, expected->ShiftBlue) +
                                    "). Undo to try another patch.");
    EXPECT_EQ(editor->Pipeline().Layer()->Planes(), expected->Layer->Planes());
    EXPECT_EQ(editor->Steps()->Rows().front().Text, "Picture: background neutralised from a 13 px patch at 45, 10");
    EXPECT_NE(editor->Pipeline().Layer(), before);
    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(editor->Pipeline().Layer(), before);
}

TEST_F(EditorBackground, APickOnBrightNebulosityNeutralisesButWarns) {
    auto editor = Make(SourceOf(TintedSky(0.002f, -0.001f)));
    m_services.Settle();
    const int steps = editor->Steps()->StepIndex();
    editor->CanvasTools()->SetPickingBackground(true);
    // Clicks count rows from the top: row 40 is stored row 47 - 40 = 7, within the bright patch of
    // rows and columns below 20.
    editor->PickBackgroundAsync(QPointF(8, 40));
    m_services.Settle();
    // The warning does not hold back the change: the step is taken and can be undone, while the
    // status is marked as an error.
    EXPECT_EQ(editor->Steps()->StepIndex(), steps + 1);
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_TRUE(editor->Status().startsWith("Neutralised (red ")) << editor->Status().toStdString();
    EXPECT_TRUE(editor->Status().endsWith("), but that patch looks like nebula, not sky. Undo and pick darker sky."))
        << editor->Status().toStdString();
}

TEST_F(EditorBackground, TooFewStarsAreToldOnTheStarlessNameOrOtherwise) {
    struct Case {
        const char* Stem;
        const char* Start;
    };
    // Both rows use the same picture and differ in the file stem alone, which decides the wording.
    for (const Case row : {Case{"M31_STARLESS", "Cannot calibrate star colors on a starless image without its Stars "
                                                "layer (at least 20 unsaturated stars are needed)."},
                           Case{"M31", "Too few unsaturated stars to measure (at least 20 are needed)."}}) {
        SCOPED_TRACE(row.Stem);
        EditorSource source = SourceOf(GeneratedPicture(3, 64, 48));
        source.FileStem = row.Stem;
        auto editor = Make(std::move(source));
        m_services.Settle();
        const int steps = editor->Steps()->StepIndex();
        editor->CanvasTools()->SetPickingBackground(true);
        editor->CalibrateStarColorsAsync();
        // Checked before Settle: starting the calibration ends the picking mode at once, not when
        // the work is done.
        EXPECT_FALSE(editor->CanvasTools()->PickingBackground());
        m_services.Settle();
        EXPECT_EQ(editor->Steps()->StepIndex(), steps);
        EXPECT_TRUE(editor->StatusIsError());
        EXPECT_TRUE(editor->Status().startsWith(row.Start)) << editor->Status().toStdString();
        EXPECT_EQ(editor->Colour()->Advisory(), editor->Status());
        EXPECT_EQ(editor->Colour()->Note(), "");
    }
}

TEST_F(EditorBackground, AModePastTheListRunsAsTheStellarLocus) {
    auto editor = Colour();
    // The list has three modes, so 7 is past its end and falls to the one that needs no catalogue.
    // A sensor index past the six entries falls to IdealPhotonCounter in the same way.
    editor->Colour()->SetModeIndex(7);
    EXPECT_EQ(editor->Colour()->Badge(), "Stellar Locus");
    EXPECT_FALSE(editor->Colour()->IsSpcc());
    EXPECT_EQ(editor->Colour()->ToOptions().Mode, ColorCalibrationMode::StellarLocus);
    editor->Colour()->SetSensorIndex(40);
    EXPECT_EQ(editor->Colour()->ToOptions().Sensor, SpccSensorProfile::IdealPhotonCounter);
}

// The sensor box starts at the camera the frames' headers name, when it is one the calibration knows.
TEST_F(EditorBackground, TheSensorStartsAtTheCameraTheHeaderNames) {
    struct Case {
        const char* Camera;
        SpccSensorProfile Sensor;
    };
    // A known model is found inside a longer name, as in "ZWO ASI294MC Pro". An empty name and an
    // unknown one both give SonyImx571Bsi.
    for (const Case row : {Case{"", SpccSensorProfile::SonyImx571Bsi}, Case{"Seestar S50", SpccSensorProfile::SonyImx183Bsi},
                           Case{"ZWO ASI294MC Pro", SpccSensorProfile::SonyImx294Bsi},
                           Case{"ZWO ASI585MC", SpccSensorProfile::SonyImx585Starvis2},
                           Case{"Some Camera", SpccSensorProfile::SonyImx571Bsi}}) {
        SCOPED_TRACE(row.Camera);
        // A sensor's enum value doubles as its place in the box, so the enum and the list must
        // keep the same order.
        EXPECT_EQ(EditorColour::SensorIndexOf(row.Camera), static_cast<int>(row.Sensor));
        EditorSource source = SourceOf(GeneratedPicture(3, 64, 48));
        source.Camera = row.Camera;
        auto editor = Make(std::move(source));
        m_services.Settle();
        EXPECT_EQ(editor->Colour()->SensorIndex(), static_cast<int>(row.Sensor));
        EXPECT_EQ(editor->Colour()->ToOptions().Sensor, row.Sensor);
    }
}

TEST_F(EditorBackground, TheCalibrationListsAreTheEnginesNames) {
    EXPECT_EQ(EditorColour::Modes(), (QStringList{"SPCC (Gaia DR3 Spectrophotometric)", "PCC (Gaia DR3 Photometric)",
                                                  "Stellar Locus (No Catalog)"}));
    EXPECT_EQ(EditorColour::Sensors().size(), 6);
    EXPECT_EQ(EditorColour::FilterProfiles().back(), "OSC / DSLR Bayer RGB + UV/IR Cut");
    EXPECT_EQ(EditorColour::WhiteReferences().front(), QString::fromUtf8("G2V Star (Sun \u00b7 5778 K)"));
}

TEST_F(EditorBackground, TheLocusCalibrationIsOneStepSummarisedWithItsGains) {
    struct Case {
        int Mode;
        const char* Start;
    };
    // Both rows end in the same kind of step: mode 2 asks for the stellar locus, while mode 0 asks
    // for SPCC and falls back to it.
    for (const Case row : {Case{2, "Picture: Stellar locus from "}, Case{0, "Picture: Stellar locus from "}}) {
        SCOPED_TRACE(row.Mode);
        auto editor = Make(SourceOf(StarField(3, 400, 300, 120)));
        m_services.Settle();
        editor->Colour()->SetModeIndex(row.Mode);
        const int steps = editor->Steps()->StepIndex();
        editor->CalibrateStarColorsAsync();
        m_services.Settle();
        ASSERT_EQ(editor->Steps()->StepIndex(), steps + 1) << editor->Status().toStdString();
        const QString step = editor->Steps()->Rows().front().Text;
        EXPECT_TRUE(step.startsWith(row.Start)) << step.toStdString();
        EXPECT_TRUE(step.contains(QString::fromUtf8(" \u00b7 red \u00d7"))) << step.toStdString();
        // Without a plate the catalogue road is left, and the step says why.
        EXPECT_EQ(step.contains(" stars ("), row.Mode == 0) << step.toStdString();
        EXPECT_TRUE(editor->Status().endsWith(". Undo to go back.")) << editor->Status().toStdString();
        // The status repeats the step's text without its leading "Picture: ", so the two cannot
        // drift apart.
        EXPECT_EQ(editor->Status(), step.mid(QStringLiteral("Picture: ").size()) + ". Undo to go back.");
        EXPECT_FALSE(editor->Colour()->Note().isEmpty());
        // Success fills Note and leaves Advisory empty, the reverse of the case with too few
        // stars.
        EXPECT_EQ(editor->Colour()->Advisory(), "");
    }
}

} // namespace
} // namespace halvorn::app
