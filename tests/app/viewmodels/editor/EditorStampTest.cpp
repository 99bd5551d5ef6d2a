/*
 * Paints with the stamp through the calls a canvas would make, StampStart, StampMove and StampEnd,
 * and compares samples, history steps and status texts. A press with the flag set picks the
 * source; the next press without it fixes the offset, and the strokes after that copy from the
 * same offset. Much here guards the sharing of layers between history steps: the stamp paints a
 * copy of its own in place, so an earlier step must not hold that copy. Other tests hold back the
 * pool, the clock or the pipeline lock to check what a stroke does while something else is
 * running.
 */
#include "EditorFixture.h"

#include <chrono>
#include <latch>
#include <thread>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

// A stored sample at a top-down picture point.
float At(const EditLayer& layer, int plane, int x, int y) {
    // Rows are stored from the bottom up while picture points count from the top. In a 480 x 440
    // layer the point (400, 400) lies in stored row 39, at index 39 * 480 + 400 = 19120.
    return layer.Planes()[static_cast<std::size_t>(plane)]
                         [static_cast<std::size_t>(layer.Height() - 1 - y) * layer.Width() + x];
}

class EditorStamp : public EditorFixture {
protected:
    // Large enough for points such as (400, 400), with strokes far enough apart to be told from
    // each other.
    std::unique_ptr<EditorViewModel> Large() {
        auto editor = Make(SourceOf(StarField(3, 480, 440, 40)));
        m_services.Settle();
        return editor;
    }
    // The first point is the press and the others are moves, so the list must not be empty.
    // Everything is settled on return, and a caller can read the layer and the status at once.
    void Stroke(EditorViewModel& editor, std::vector<QPointF> points) {
        editor.StampStart(points.front(), false);
        for (std::size_t i = 1; i < points.size(); ++i) {
            editor.StampMove(points[i]);
        }
        editor.StampEnd();
        m_services.Settle();
    }
};

TEST_F(EditorStamp, APressWithoutASourceIsRefusedAndRecordsNothing) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    const int steps = editor->Steps()->StepIndex();
    Stroke(*editor, {QPointF(100, 100), QPointF(110, 100)});
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_EQ(editor->Status(), "Alt+click a clean spot first: that is what the stamp copies from.");
}

TEST_F(EditorStamp, TheFirstStrokeFixesTheOffsetThatLaterStrokesCopyFrom) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    editor->SetStampHeal(false);
    // Full hardness with healing off makes the sample under the stamp's centre a plain copy, which
    // is why the test can ask for exact equality.
    editor->Stamp()->SetHardness(1);
    editor->StampStart(QPointF(100, 50), true);
    EXPECT_EQ(editor->Status(), "Source picked. Paint over what is to be covered.");
    EXPECT_FALSE(editor->Stamp()->Offset());
    Stroke(*editor, {QPointF(130, 55)});
    ASSERT_TRUE(editor->Stamp()->Offset());
    // The offset is source minus press: 100 - 130 = -30 and 50 - 55 = -5.
    EXPECT_EQ(*editor->Stamp()->Offset(), QPoint(-30, -5));
    // With that offset a press at (400, 400) copies from (370, 395). The value is read before the
    // stroke because the stroke may change the layer in place.
    const float source = At(*editor->Pipeline().Layer(), 0, 370, 395);
    Stroke(*editor, {QPointF(400, 400)});
    EXPECT_EQ(*editor->Stamp()->Offset(), QPoint(-30, -5));
    EXPECT_EQ(At(*editor->Pipeline().Layer(), 0, 400, 400), source);
    // A new source asks for a new offset; so does turning the tool off and on.
    editor->StampStart(QPointF(200, 200), true);
    EXPECT_FALSE(editor->Stamp()->Offset());
    editor->CanvasTools()->SetStampActive(false);
    EXPECT_FALSE(editor->Stamp()->Source());
    editor->CanvasTools()->SetStampActive(true);
    const int steps = editor->Steps()->StepIndex();
    // Turning the tool off dropped the source, so this press is refused just as one made before
    // any source was picked.
    Stroke(*editor, {QPointF(300, 300)});
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_TRUE(editor->StatusIsError());
}

TEST_F(EditorStamp, AStrokeWhileARenderHoldsThePipelineWaitsForNothingAndIsPaintedAfter) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    editor->SetStampHeal(false);
    editor->Stamp()->SetHardness(1);
    editor->StampStart(QPointF(100, 50), true);
    // The first stroke fixes the offset and makes the stamp's own copy, which later strokes paint in place.
    Stroke(*editor, {QPointF(130, 55)});
    const float source = At(*editor->Pipeline().Layer(), 0, 370, 395);
    // A render on another thread holds the pipeline until the stroke's press and move have returned: a press or
    // move that waited for it would never return.
    std::latch holding(1);
    std::latch letGo(1);
    std::thread render([&] {
        editor->Pipeline().WithLock([&] {
            holding.count_down();
            letGo.wait();
        });
    });
    holding.wait();
    editor->StampStart(QPointF(400, 400), false);
    // More than the 80 ms between two refreshes of the display, so the move also comes when a
    // refresh is due and still must not wait.
    m_services.Advance(100ms);
    editor->StampMove(QPointF(402, 400));
    letGo.count_down();
    // The thread is joined before the stroke ends, so StampEnd finds the pipeline free and can
    // paint the points that waited.
    render.join();
    editor->StampEnd();
    m_services.Settle();
    EXPECT_EQ(At(*editor->Pipeline().Layer(), 0, 400, 400), source) << "the waiting points were painted at the end";
    EXPECT_TRUE(editor->Steps()->Rows().front().Text.startsWith("Picture: cloned"));
}

TEST_F(EditorStamp, TheLayerAStrokePaintsIsCopiedOnThePoolWhenTheSourceIsPicked) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    editor->SetStampHeal(false);
    editor->Stamp()->SetHardness(1);
    // Holding the pointer keeps the opening layer alive, so both its identity and its samples can
    // be compared after the strokes.
    const std::shared_ptr<EditLayer> original = editor->Pipeline().Layer();
    const float before = At(*original, 0, 400, 400);
    const float source = At(*original, 0, 370, 395);
    const std::size_t jobs = m_services.PendingJobs();
    editor->StampStart(QPointF(100, 50), true);
    EXPECT_EQ(m_services.PendingJobs(), jobs + 1) << "the copy is begun on the pool";
    // The copy is finished before the press, which can then take it; the counter of copies made by
    // strokes stays at 0.
    m_services.RunBackground();
    // The path runs about 20 px from (370, 395), so a stamp of 30 px radius covers that point
    // before it reaches (400, 400). The equality below therefore needs the source read as it was
    // before the stroke.
    Stroke(*editor, {QPointF(130, 55), QPointF(400, 400)});
    EXPECT_EQ(editor->Counters().StrokeCopies, 0) << "the press took the pool's copy";
    EXPECT_NE(editor->Pipeline().Layer(), original);
    EXPECT_EQ(At(*editor->Pipeline().Layer(), 0, 400, 400), source);
    EXPECT_EQ(At(*original, 0, 400, 400), before) << "the opening step keeps the layer as it was";

    // The stamp's own copy is painted in place: a new source begins no copy.
    const std::size_t settled = m_services.PendingJobs();
    editor->StampStart(QPointF(100, 60), true);
    EXPECT_EQ(m_services.PendingJobs(), settled);

    // Back at the opening, a press before the pool has made the copy copies the layer itself, to the same result.
    ASSERT_TRUE(editor->Undo());
    m_services.Settle();
    // Picking the source begins a new copy, but the pool is not run before the press that follows,
    // so the stroke has to make the copy itself and the counter goes to 1.
    editor->StampStart(QPointF(100, 50), true);
    Stroke(*editor, {QPointF(130, 55), QPointF(400, 400)});
    EXPECT_EQ(editor->Counters().StrokeCopies, 1);
    EXPECT_EQ(At(*editor->Pipeline().Layer(), 0, 400, 400), source);
    EXPECT_EQ(At(*original, 0, 400, 400), before);
}

TEST_F(EditorStamp, OffsetsRoundHalvesToEven) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    editor->StampStart(QPointF(100.5, 51.5), true);
    editor->StampStart(QPointF(100, 50), false);
    editor->StampEnd();
    ASSERT_TRUE(editor->Stamp()->Offset());
    // The differences are 0.5 and 1.5, which round to 0 and 2. Rounding halves away from zero
    // would give 1 for the first, so x is what tells the two rules apart.
    EXPECT_EQ(*editor->Stamp()->Offset(), QPoint(0, 2));
}

TEST_F(EditorStamp, AHealStrokeRecordsItsSettingsAndDescribesWhatItChanged) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    editor->StampStart(QPointF(100, 100), true);
    Stroke(*editor, {QPointF(200, 200), QPointF(220, 200)});
    // The settings are the stamp's defaults, as the test changes none of them. The newest step is
    // the first row.
    EXPECT_EQ(editor->Steps()->Rows().front().Text, "Picture: healed with the stamp (30 px, hardness 50 %, opacity 100 %)");
    EXPECT_FALSE(editor->StatusIsError());
    EXPECT_TRUE(editor->Status().startsWith("Healed ")) << editor->Status().toStdString();
    EXPECT_TRUE(editor->Status().contains(" px of the picture: their mean level went from "))
        << editor->Status().toStdString();
}

TEST_F(EditorStamp, TheStatusNamesTheLayerPaintedAndTheHaloHint) {
    struct Case {
        int Layer;
        const char* What;
        bool Hint;
    };
    // Layer 0 is the picture without its stars and layer 1 the stars. The hint about the halo
    // belongs to the first, since it sends the user to the other layer.
    for (const Case row : {Case{0, " px of the starless picture: ", true}, Case{1, " px of the stars layer: ", false}}) {
        SCOPED_TRACE(row.Layer);
        auto editor = Make(SourceOf(StarField(3, 200, 160, 20), StarField(3, 200, 160, 20, 9, 0.01f)));
        m_services.Settle();
        editor->SelectLayer(row.Layer);
        editor->CanvasTools()->SetStampActive(true);
        editor->SetStampHeal(false);
        editor->StampStart(QPointF(40, 40), true);
        Stroke(*editor, {QPointF(120, 100)});
        EXPECT_TRUE(editor->Status().contains(row.What)) << editor->Status().toStdString();
        EXPECT_EQ(editor->Status().endsWith(" A star's halo is in the stars layer: switch to it if the halo is still "
                                            "there."),
                  row.Hint);
        EXPECT_TRUE(editor->Steps()->Rows().front().Text.startsWith(row.Layer == 1 ? "Stars: cloned" : "Picture: cloned"));
    }
}

TEST_F(EditorStamp, ThreeStrokesUndoAndRedoExactly) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    editor->SetStampHeal(false);
    editor->StampStart(QPointF(50, 50), true);
    // The planes are copied by value after each stroke. The strokes paint one layer in place, so
    // kept pointers would all show the last state.
    std::vector<EditLayer::PlaneList> states{editor->Pipeline().Layer()->Planes()};
    const std::shared_ptr<EditLayer> untouched = editor->Pipeline().Layer();
    for (const QPointF at : {QPointF(150, 150), QPointF(170, 160), QPointF(300, 250)}) {
        Stroke(*editor, {at, at + QPointF(15, 5)});
        states.push_back(editor->Pipeline().Layer()->Planes());
    }
    const std::shared_ptr<EditLayer> painted = editor->Pipeline().Layer();
    EXPECT_NE(painted, untouched) << "the first stroke paints a copy";
    // Steps compare by pointer here. If an earlier step also held the painted layer, the next
    // stroke would change that step's picture as well.
    int holders = 0;
    for (const EditState& step : editor->HistorySteps()) {
        holders += step.Picture == painted ? 1 : 0;
    }
    EXPECT_EQ(holders, 1) << "only the current step holds the painted copy";
    // Three strokes and the opening make four states, 0 to 3. The first undo leaves state 3 and
    // has to show state 2.
    for (int back = 2; back >= 0; --back) {
        ASSERT_TRUE(editor->Undo());
        m_services.Settle();
        EXPECT_EQ(editor->Pipeline().Layer()->Planes(), states[static_cast<std::size_t>(back)]) << back;
    }
    // The opening step gives back the very layer it began with, not an equal copy.
    EXPECT_EQ(editor->Pipeline().Layer(), untouched);
    for (int forward = 1; forward <= 3; ++forward) {
        ASSERT_TRUE(editor->Redo());
        m_services.Settle();
        EXPECT_EQ(editor->Pipeline().Layer()->Planes(), states[static_cast<std::size_t>(forward)]) << forward;
    }
}

TEST_F(EditorStamp, NoStepIsLeftAndNoRunStartsWhileAStrokeIsPainted) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    editor->SetStampHeal(false);
    editor->StampStart(QPointF(50, 50), true);
    Stroke(*editor, {QPointF(150, 150)});
    const std::shared_ptr<EditLayer> painted = editor->Pipeline().Layer();
    const int steps = editor->Steps()->StepIndex();
    // The stroke is left open from here to StampEnd, and in between neither an undo nor a run may
    // replace the layer it paints.
    editor->StampStart(QPointF(200, 200), false);
    editor->StampMove(QPointF(230, 210));
    EXPECT_FALSE(editor->Undo()) << "the stroke would paint the step undone to";
    editor->RemoveGradientAsync();
    EXPECT_FALSE(editor->Busy());
    editor->StampEnd();
    m_services.Settle();
    // The press and the move belong to one stroke and record one step.
    EXPECT_EQ(editor->Steps()->StepIndex(), steps + 1);
    EXPECT_EQ(editor->Pipeline().Layer(), painted) << "the strokes in a row paint one copy";
    EXPECT_TRUE(editor->Undo());
}

TEST_F(EditorStamp, ResizingStepsAndHoldsTheRadius) {
    auto editor = Colour();
    // Each row is the radius before, whether it grows, and the radius after. The results fit a
    // factor of 1.2: 30 grows to 36, and 30 shrinks to 25. At the ends the radius is held, so 350
    // * 1.2 = 420 becomes 400, and 2 stays at 2.
    for (const auto& [from, bigger, to] : std::vector<std::tuple<double, bool, double>>{
             {350, true, 400}, {2, false, 2}, {30, false, 25}, {30, true, 36}, {36, false, 30}, {400, true, 400}}) {
        editor->Stamp()->SetRadius(from);
        editor->ResizeStamp(bigger);
        EXPECT_EQ(editor->Stamp()->Radius(), to) << from << (bigger ? " bigger" : " smaller");
    }
    EXPECT_EQ(editor->Stamp()->RadiusText(), "400 px");
    editor->Stamp()->SetHardness(0.504);
    EXPECT_EQ(editor->Stamp()->HardnessText(), "50 %");
}

TEST_F(EditorStamp, HealChosenAgainIsStillAnnounced) {
    auto editor = Colour();
    Announcements seen(*editor->Stamp());
    editor->SetStampHeal(true);
    // Healing is already on, so nothing changes, yet one announcement is still sent. A real change
    // below gives two, its own and this extra one.
    EXPECT_EQ(seen.Count("StampHealChanged"), 1);
    EXPECT_TRUE(editor->Stamp()->Heal());
    seen.Clear();
    editor->SetStampHeal(false);
    EXPECT_EQ(seen.Count("StampHealChanged"), 2) << "the change, then once more";
}

TEST_F(EditorStamp, TheDisplayIsRefreshedAtMostEvery80Ms) {
    auto editor = Large();
    editor->CanvasTools()->SetStampActive(true);
    editor->StampStart(QPointF(100, 100), true);
    editor->StampStart(QPointF(200, 200), false);
    // The press may ask for a render itself, so the count starts after it.
    const int afterPress = editor->Counters().RenderRequests;
    m_services.Advance(50ms);
    editor->StampMove(QPointF(230, 200));
    EXPECT_EQ(editor->Counters().RenderRequests, afterPress) << "the dabs are laid, no render yet";
    // 50 ms and 30 ms make exactly 80 since the press, and at that point the next move refreshes
    // again.
    m_services.Advance(30ms);
    editor->StampMove(QPointF(240, 200));
    EXPECT_GT(editor->Counters().RenderRequests, afterPress);
    editor->StampEnd();
    m_services.Settle();
}

TEST_F(EditorStamp, TheToolsOnThePictureExcludeOneAnother) {
    auto editor = Colour();
    editor->CanvasTools()->SetPickingBackground(true);
    editor->CanvasTools()->SetStampActive(true);
    EXPECT_FALSE(editor->CanvasTools()->PickingBackground());
    EXPECT_TRUE(editor->Status().startsWith("Stamp: Alt+click a clean spot"));
    editor->CanvasTools()->SetCropping(true);
    EXPECT_FALSE(editor->CanvasTools()->StampActive());
    editor->CanvasTools()->SetStampActive(true);
    EXPECT_FALSE(editor->CanvasTools()->IsCropping());
    editor->CanvasTools()->SetRotateActive(true);
    EXPECT_FALSE(editor->CanvasTools()->StampActive());
    editor->CanvasTools()->SetStampActive(true);
    EXPECT_FALSE(editor->CanvasTools()->RotateActive());
    // Presenting turns the stamp off as another tool would, and while it lasts picking cannot be
    // turned on.
    editor->View()->SetPresenting(true);
    EXPECT_FALSE(editor->CanvasTools()->StampActive());
    editor->CanvasTools()->SetPickingBackground(true);
    EXPECT_FALSE(editor->CanvasTools()->PickingBackground()) << "nothing is picked from the picture presented";
}

TEST_F(EditorStamp, PressesWhileBusyOrWithTheToolOffAreIgnored) {
    auto editor = Large();
    // The tool is still off here, so the press that would pick a source leaves none.
    editor->StampStart(QPointF(10, 10), true);
    EXPECT_FALSE(editor->Stamp()->Source());
    editor->CanvasTools()->SetStampActive(true);
    editor->RemoveGradientAsync(); // busy until the pool runs it
    editor->StampStart(QPointF(10, 10), true);
    EXPECT_FALSE(editor->Stamp()->Source());
    // Lets the gradient run finish before the editor is destroyed.
    m_services.Settle();
}

} // namespace
} // namespace halvorn::app
