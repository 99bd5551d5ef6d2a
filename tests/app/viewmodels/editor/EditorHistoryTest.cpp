/*
 * Checks the editor's history: which steps stay restorable, how stamp strokes are replayed, how
 * older steps go to scratch files and come back, and how background runs report, fail and end. A
 * step holds layers in memory, can be rebuilt from a neighbour through stamp patches, or is read
 * from its scratch files; otherwise it is greyed. Work goes through m_services in two stages:
 * RunBackground does the work, RunPosted delivers its results, and Settle lets both finish. Tests
 * that stop between the stages see the editor while it is busy.
 */
#include "EditorFixture.h"

#include "common/ReaderErrors.h"
#include "common/SaveFailure.h"
#include "viewmodels/editor/HistorySpill.h"

#include <chrono>
#include <filesystem>
#include <latch>
#include <thread>
#include <unistd.h>
#include <stdexcept>
#include <string_view>

namespace halvorn::app {
namespace {

// One small editor per test, with a single plane of 4 × 4 samples, so strokes can be checked
// sample by sample.
class EditorHistory : public EditorFixture {
protected:
    // Without room for scratch files: the history keeps what memory holds.
    EditorHistory() : m_editor(MakeWithoutSpill()) {}

    // With a budget of 0 nothing goes to scratch files, so a step let go from memory can come back
    // only through stamp patches.
    std::unique_ptr<EditorViewModel> MakeWithoutSpill() {
        EditorServices services = Services();
        services.HistorySpillBudget = 0;
        return std::make_unique<EditorViewModel>(EditorOpening::Prepare(SourceOf(GeneratedPicture(1, 4, 4))), services);
    }

    // A tool step: a new picture layer put in place and recorded, as every tool does.
    void ToolStep(int number) {
        // A new layer object, even with equal samples, gives the step pixels of its own. A look
        // step shares the layer before it and costs no further pixels.
        auto layer = std::make_shared<EditLayer>(*m_editor->Pipeline().Layer());
        m_editor->SetLayers(layer, nullptr, false, "");
        m_editor->Record(QStringLiteral("Tool %1").arg(number), std::nullopt);
    }

    // A stamp stroke painted into the shown layer in place (on a copy first when another step holds it).
    EditLayer::PlaneList Stroke(int x, float value, bool copyFirst) {
        auto layer = m_editor->Pipeline().Layer();
        if (copyFirst) {
            // Painting in place would also change the step that still holds this layer, so the
            // first stroke after a tool step needs a copy.
            layer = std::make_shared<EditLayer>(*layer);
            m_editor->SetLayers(layer, nullptr, false, "");
        }
        auto& plane = layer->MutablePlanes()[0];
        // Taken before the sample is overwritten. The patch keeps the old value for going back and
        // the new one for going forward, here one plane with one sample.
        const auto before = std::make_shared<const StampPatch::Planes>(StampPatch::Planes{{plane[x]}});
        plane[x] = value;
        const auto after = std::make_shared<const StampPatch::Planes>(StampPatch::Planes{{plane[x]}});
        m_editor->RecordStamp(QStringLiteral("Stamp"),
                              StampPatch{.X = x, .Y = 0, .Width = 1, .Height = 1, .Before = before, .After = after},
                              false);
        m_editor->LetGoOfPainted(layer);
        // Returned by value: later strokes paint the same layer, and the caller needs the samples
        // as they are now.
        return layer->Planes();
    }

    // Refers to the planes of the layer on screen, so call it again after each move through the
    // history.
    const EditLayer::PlaneList& Shown() const { return m_editor->Pipeline().Layer()->Planes(); }

    std::unique_ptr<EditorViewModel> m_editor;
};

// Pixels are kept for the opening and the three newest tool steps: after ten steps these are 0, 8,
// 9 and 10. The others keep their rows, greyed.
TEST_F(EditorHistory, TenToolStepsKeepTheOpeningAndTheThreeNewest) {
    for (int i = 1; i <= 10; ++i) {
        ToolStep(i);
        EXPECT_LE(m_editor->KeptPixelPairs(), 4) << i;
    }
    EXPECT_EQ(m_editor->KeptPixelPairs(), 4);
    const auto& rows = m_editor->Steps()->Rows();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.front().Index, 10); // newest first
    EXPECT_TRUE(rows.front().IsCurrent);
    EXPECT_EQ(rows.front().Tip(), "The step on screen");
    EXPECT_DOUBLE_EQ(rows.front().RowOpacity(), 1.0);
    for (const HistoryItem& row : rows) {
        const bool kept = row.Index == 0 || row.Index >= 8;
        EXPECT_EQ(row.Restorable, kept) << row.Index;
        if (!kept) {
            EXPECT_EQ(row.Tip(), "Not kept: the data of older tool steps is let go to save memory");
            EXPECT_DOUBLE_EQ(row.RowOpacity(), 0.4);
            // Refused without moving, so the loop can go on from the same current step.
            EXPECT_FALSE(m_editor->GoTo(row.Index)) << row.Index;
        }
    }
    // The oldest tool step still in memory, which has kept steps after it but none directly before
    // it.
    EXPECT_TRUE(m_editor->GoTo(8));
    // The step before is let go: greyed, Undo says so instead of naming a step it cannot go back from.
    EXPECT_FALSE(m_editor->Steps()->CanUndo());
    EXPECT_EQ(m_editor->Steps()->UndoTip(), "Nothing to undo: the data of older tool steps is let go to save memory");
    EXPECT_TRUE(m_editor->Steps()->CanRedo());
    EXPECT_EQ(m_editor->Steps()->RedoTip(), "Redo: Tool 9");
    // Texts count from 1 with the opening as step 1, so index 8 is called step 9.
    EXPECT_EQ(m_editor->Status(), "At step 9: Tool 8");
    EXPECT_FALSE(m_editor->StatusIsError());
    // Rows run from the newest, so row 1 is step 9. From step 8 it lies ahead, but its tip reads
    // the same as for a step behind.
    EXPECT_EQ(m_editor->Steps()->Rows()[1].Tip(), "Go back to this step");
    EXPECT_DOUBLE_EQ(m_editor->Steps()->Rows()[0].RowOpacity(), 0.65); // a redo row
    EXPECT_TRUE(m_editor->Steps()->Rows()[0].IsFuture);
    // The opening stays reachable by a direct jump, although Undo cannot cross the gap of steps 1
    // to 7.
    EXPECT_TRUE(m_editor->GoTo(0));
    EXPECT_EQ(m_editor->Pipeline().Layer(), m_editor->HistorySteps()[0].Picture);
}

// Goes through a tool step and a look step, since Undo has to restore the layers for one and the
// look for the other.
TEST_F(EditorHistory, UndoRedoAndTheirTips) {
    EXPECT_FALSE(m_editor->Steps()->CanUndo());
    EXPECT_FALSE(m_editor->Undo());
    EXPECT_EQ(m_editor->Steps()->UndoTip(), "Nothing to undo");
    EXPECT_EQ(m_editor->Steps()->RedoTip(), "Nothing to redo");
    ToolStep(1);
    m_editor->Look()->SetBrightness(0.3);
    EXPECT_EQ(m_editor->Steps()->UndoTip(), "Undo: Picture: Background 0.30");
    EXPECT_TRUE(m_editor->Undo());
    // The view model and the pipeline are both checked: if only one followed, the slider and the
    // picture would disagree.
    EXPECT_DOUBLE_EQ(m_editor->Look()->Brightness(), 0.11);
    EXPECT_DOUBLE_EQ(m_editor->Pipeline().Look().Brightness, 0.11);
    EXPECT_EQ(m_editor->Steps()->RedoTip(), "Redo: Picture: Background 0.30");
    EXPECT_TRUE(m_editor->Undo());
    EXPECT_EQ(m_editor->Pipeline().Layer(), m_editor->HistorySteps()[0].Picture);
    EXPECT_FALSE(m_editor->GoTo(0)); // the current step
    EXPECT_FALSE(m_editor->GoTo(7)); // no such step
    EXPECT_TRUE(m_editor->Redo());
    EXPECT_TRUE(m_editor->Redo());
    EXPECT_DOUBLE_EQ(m_editor->Look()->Brightness(), 0.3);
    EXPECT_TRUE(m_editor->GoTo(1));
    // Recorded from step 1, so the look step ahead is dropped. Three steps remain: the opening,
    // Tool 1 and Tool 2.
    ToolStep(2); // cuts the redo steps
    ASSERT_EQ(m_editor->HistorySteps().size(), 3u);
    EXPECT_EQ(m_editor->HistorySteps()[2].Text, "Tool 2");
    EXPECT_EQ(m_editor->Steps()->RedoTip(), "Nothing to redo");
    EXPECT_FALSE(m_editor->Steps()->CanRedo());
}

TEST_F(EditorHistory, AnUndoWhileARenderHoldsThePipelineReturnsAndTheNextRenderShowsTheStep) {
    ToolStep(1);
    m_services.Settle();
    const std::shared_ptr<EditLayer> opening = m_editor->HistorySteps()[0].Picture;
    // A render on another thread holds the pipeline until the Undo has returned: an Undo that waited for it would
    // never return.
    std::latch holding(1);
    // Two latches: the first tells the test that the lock is held, the second tells the render
    // thread to give it up.
    std::latch letGo(1);
    std::thread render([&] {
        m_editor->Pipeline().WithLock([&] {
            holding.count_down();
            letGo.wait();
        });
    });
    // Without this wait the Undo could run before the lock is taken, and the test would show
    // nothing.
    holding.wait();
    // Read while the pipeline is held, so that a render counted afterwards is one that followed
    // the Undo.
    const int renders = m_editor->Counters().PreviewRenders;
    EXPECT_TRUE(m_editor->Undo());
    EXPECT_EQ(m_editor->Pipeline().Layer(), opening) << "the step's layers are the editor's at once";
    // Has to come before join, as the thread waits for this latch inside the lock.
    letGo.count_down();
    render.join();
    m_services.Settle();
    EXPECT_GT(m_editor->Counters().PreviewRenders, renders) << "the preview follows on the pool";
    EXPECT_EQ(m_editor->Pipeline().SkyView(true).Layer, opening);
}

// Strokes painted in place share one layer, which holds the pixels of the last of them. The steps
// before it have no picture and are rebuilt from the patches.
TEST_F(EditorHistory, StampChainsReplayBackwardsAndForwards) {
    ToolStep(1);                                   // 1
    const auto afterFirst = Stroke(0, 10, true);   // 2, on a copy
    const auto afterSecond = Stroke(1, 11, false); // 3, in place
    const auto afterThird = Stroke(2, 12, false);  // 4, in place
    m_editor->Look()->SetBrightness(0.3);                  // 5, the same layers
    ToolStep(6);                                   // 6
    // Four layers remain: the opening, tools 6 and 7, and the stroked one as step 4 left it.
    ToolStep(7);                                   // 7: tool 1's pixels go, the stroked layer stays
    ASSERT_EQ(m_editor->HistorySteps()[1].Picture, nullptr);
    ASSERT_EQ(m_editor->HistorySteps()[2].Picture, nullptr);
    ASSERT_EQ(m_editor->HistorySteps()[3].Picture, nullptr);
    ASSERT_NE(m_editor->HistorySteps()[4].Picture, nullptr);
    // Tool 1's layer is the stroked layer before its strokes: it too comes back through them.
    EXPECT_TRUE(m_editor->Available(1));

    // The nearest kept picture is at step 4, after the target, so the chain runs backwards.
    // Putting back the samples at x = 2 and then x = 1 leaves the first stroke's 10 at x = 0.
    const auto chain = m_editor->Chain(2);
    EXPECT_TRUE(chain.Found);
    EXPECT_EQ(chain.Start, 4);
    EXPECT_FALSE(chain.Forward);
    ASSERT_TRUE(m_editor->GoTo(2)); // back over the third and second strokes' Before values
    EXPECT_EQ(Shown(), afterFirst);
    // Step 3 now comes forward from the rebuilt step 2 with the second stroke's After values.
    EXPECT_EQ(m_editor->Chain(3).Start, 2);
    EXPECT_TRUE(m_editor->Chain(3).Forward);
    ASSERT_TRUE(m_editor->GoTo(3));
    EXPECT_EQ(Shown(), afterSecond);
    ASSERT_TRUE(m_editor->GoTo(5));
    EXPECT_EQ(Shown(), afterThird);
    EXPECT_DOUBLE_EQ(m_editor->Look()->Brightness(), 0.3);
    ASSERT_TRUE(m_editor->GoTo(1));
    // Tool 1 was an exact copy of the opening, so once all strokes are taken back the two have
    // equal planes.
    EXPECT_EQ(Shown(), m_editor->HistorySteps()[0].Picture->Planes());
    // The kept layer itself was never painted by a rebuild.
    EXPECT_EQ(m_editor->HistorySteps()[4].Picture->Planes(), afterThird);
}

// A look step has no patch of its own: its pixels are those of the stroke before it, so the chain
// has to pass through it.
TEST_F(EditorHistory, ALookStepAfterAStampStaysAvailableThroughTheChain) {
    const auto afterStroke = Stroke(0, 10, true); // 1
    m_editor->Look()->SetBrightness(0.3);                 // 2
    ToolStep(3);
    ToolStep(4);
    ToolStep(5); // the stroked layer's pixels go
    ASSERT_EQ(m_editor->HistorySteps()[1].Picture, nullptr);
    ASSERT_EQ(m_editor->HistorySteps()[2].Picture, nullptr);
    EXPECT_TRUE(m_editor->Available(2));
    // Step 3 has its own unrelated pixels, so step 2 cannot be reached from there. The chain
    // starts at the opening and applies the stroke's After value.
    EXPECT_TRUE(m_editor->Chain(2).Forward);
    EXPECT_EQ(m_editor->Chain(2).Start, 0);
    ASSERT_TRUE(m_editor->GoTo(2));
    EXPECT_EQ(Shown(), afterStroke);
    EXPECT_DOUBLE_EQ(m_editor->Look()->Brightness(), 0.3);
}

// While a run works Undo and Redo are greyed, and their tips say they wait rather than name a step.
TEST_F(EditorHistory, UndoAndRedoTipsWaitForARun) {
    ToolStep(1);
    ToolStep(2);
    // Leaves the history at step 1 with steps on both sides, so that both tips have a step to name
    // once the run is over.
    ASSERT_TRUE(m_editor->Undo());
    Announcements seen(*m_editor->Steps());
    // An empty UI step changes nothing, so the tips differ through the run alone.
    m_editor->RunAsync("Sharpening", [](const auto&, const auto&, std::stop_token) { return EditorViewModel::UiStep{}; });
    ASSERT_TRUE(m_editor->Busy());
    EXPECT_FALSE(m_editor->Steps()->CanUndo());
    EXPECT_EQ(m_editor->Steps()->UndoTip(), "Undo waits until the step that runs has finished");
    EXPECT_EQ(m_editor->Steps()->RedoTip(), "Redo waits until the step that runs has finished");
    m_services.RunBackground();
    m_services.RunPosted();
    ASSERT_FALSE(m_editor->Busy());
    EXPECT_EQ(m_editor->Steps()->UndoTip(), "Undo: Tool 1");
    EXPECT_EQ(m_editor->Steps()->RedoTip(), "Redo: Tool 2");
    // At least one announcement when the run starts and one when it ends, or a tip on screen would
    // go out of date.
    EXPECT_GE(seen.Count("UndoTipChanged"), 2) << "the tip follows the run in and out";
}

// A run's work: reports, then the UI step that puts the result in place.
TEST_F(EditorHistory, ARunReportsInOrderAndEndsWithItsStep) {
    // Taken by reference in the UI step, which RunPosted calls while this test is still on the
    // stack.
    bool busyInStep = false;
    m_editor->RunAsync("Sharpening", [&](const auto& progress, const auto& message, std::stop_token) {
        progress(0.25);
        message("");
        message("Half way");
        progress(0.5);
        auto layer = std::make_shared<EditLayer>(*m_editor->Pipeline().Layer());
        // The work prepares the layer off the UI thread and returns this function; only here are
        // the editor's layers and history changed.
        return EditorViewModel::UiStep([this, layer, &busyInStep] {
            busyInStep = m_editor->Busy();
            m_editor->SetLayers(layer, nullptr, false, "");
            m_editor->Record("Sharpened", std::nullopt);
            m_editor->SetStatus("Sharpened.", false);
        });
    });
    EXPECT_TRUE(m_editor->Busy());
    EXPECT_FALSE(m_editor->Idle());
    // No progress has been reported yet, so there is no share to show.
    EXPECT_FALSE(m_editor->ProgressKnown());
    EXPECT_EQ(m_editor->Status(), "Sharpening\u2026");
    EXPECT_FALSE(m_editor->Steps()->CanUndo());
    // A second run while busy is dropped.
    bool secondRan = false;
    // Dropped, not queued: the flag stays false even after both stages have run.
    m_editor->RunAsync("Other", [&](const auto&, const auto&, std::stop_token) {
        secondRan = true;
        return EditorViewModel::UiStep{};
    });
    EXPECT_EQ(m_editor->Status(), "Sharpening\u2026");
    // The work is done, but its reports and its last step are still waiting, so the editor counts
    // as busy.
    m_services.RunBackground();
    EXPECT_FALSE(m_editor->GoTo(0));
    Announcements seen(*m_editor);
    Announcements column(*m_editor->Steps());
    m_services.RunPosted();
    EXPECT_FALSE(secondRan);
    // Busy lasts through the UI step, so nothing else can start before the result is in the
    // history.
    EXPECT_TRUE(busyInStep);
    EXPECT_FALSE(m_editor->Busy());
    EXPECT_TRUE(m_editor->ProgressKnown());
    // The last report stays after the run; progress is not set back or filled up to 1.
    EXPECT_DOUBLE_EQ(m_editor->Progress(), 0.5);
    EXPECT_EQ(m_editor->Status(), "Sharpened.");
    EXPECT_EQ(m_editor->HistorySteps().back().Text, "Sharpened");
    EXPECT_TRUE(m_editor->Steps()->CanUndo());
    // Two reports, 0.25 and 0.5, give two announcements. They count here because reports reach the
    // editor in RunPosted, after the listener was made.
    EXPECT_EQ(seen.Count("ProgressChanged"), 2);
    EXPECT_GE(column.Count("CanUndoChanged"), 1);
    EXPECT_GE(seen.Count("IdleChanged"), 1);
}

// A run that gives up by throwing OperationCancelled has not returned a UI step, so nothing is put
// in place or recorded.
TEST_F(EditorHistory, ACancelledRunLeavesThePictureAndHistory) {
    m_editor->RunAsync("Removing the gradient", [](const auto&, const auto&, std::stop_token stop) {
        if (stop.stop_requested()) {
            throw OperationCancelled();
        }
        return EditorViewModel::UiStep{};
    });
    // Cancelled before the work has run, so the work finds the stop already requested when Settle
    // starts it.
    m_editor->Cancel();
    m_services.Settle();
    EXPECT_EQ(m_editor->Status(), "Cancelled.");
    EXPECT_FALSE(m_editor->StatusIsError());
    EXPECT_FALSE(m_editor->Busy());
    EXPECT_EQ(m_editor->HistorySteps().size(), 1u);
}

// FailureText turns an exception into the status text. No value means that the failure is not one
// to explain to the user.
TEST_F(EditorHistory, FailuresReadAsTheirKindSays) {
    struct Case {
        const char* Name;
        std::exception_ptr Error;
        // Empty for an error that gets no text; IsError is then not compared.
        std::optional<QString> Text;
        bool IsError;
    };
    // Order of matching matters, as some types derive from others: filesystem_error is a
    // runtime_error and invalid_argument is a logic_error, yet each has its own text. A save
    // failure names the picture m.jpg, not the .part file in which the error arose, and leaves out
    // the label.
    const Case cases[] = {
        {"cancelled", std::make_exception_ptr(OperationCancelled()), "Cancelled.", false},
        {"render cancelled", std::make_exception_ptr(RenderCancelled()), "Cancelled.", false},
        {"input/output", std::make_exception_ptr(std::runtime_error("The disk is full.")),
         "Saving failed: The disk is full.", true},
        {"invalid data", std::make_exception_ptr(InvalidDataException("Truncated FITS data")),
         "Saving failed: Truncated FITS data", true},
        {"file system",
         std::make_exception_ptr(std::filesystem::filesystem_error("cannot open", std::filesystem::path("/x"),
                                                                   std::make_error_code(std::errc::permission_denied))),
         "Saving failed: Could not use /x: Permission denied.", true},
        {"save",
         std::make_exception_ptr(SaveFailure("the picture", "/x/m.jpg",
                                             std::filesystem::filesystem_error(
                                                 "cannot write file", std::filesystem::path("/x/m.jpg.part"),
                                                 std::make_error_code(std::errc::no_space_on_device)))),
         "Could not save the picture m.jpg: the disk is full. Free some space on it, or save on another disk.", true},
        {"argument", std::make_exception_ptr(std::invalid_argument("The crop is too small.")),
         "Saving failed: The crop is too small.", true},
        {"memory", std::make_exception_ptr(std::bad_alloc()), "Saving failed: there is not enough memory for it.",
         true},
        {"unexpected", std::make_exception_ptr(42), std::nullopt, true},
        {"logic error", std::make_exception_ptr(std::logic_error("bug")), std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto failure = EditorViewModel::FailureText("Saving", c.Error);
        // Checked before the texts, so a case that should have no text also fails when it gets
        // one.
        ASSERT_EQ(failure.has_value(), c.Text.has_value()) << c.Name;
        if (failure) {
            EXPECT_EQ(failure->Text, *c.Text) << c.Name;
            EXPECT_EQ(failure->IsError, c.IsError) << c.Name;
        }
    }
}

TEST_F(EditorHistory, AFailedRunShowsItsLabel) {
    // The return type is written out because a body that only throws would be taken to return
    // void.
    m_editor->RunAsync("Saving", [](const auto&, const auto&, std::stop_token) -> EditorViewModel::UiStep {
        throw std::runtime_error("The disk is full.");
    });
    m_services.Settle();
    EXPECT_EQ(m_editor->Status(), "Saving failed: The disk is full.");
    EXPECT_TRUE(m_editor->StatusIsError());
    EXPECT_FALSE(m_editor->Busy());
}

// The throw comes from the UI step, after the work itself succeeded. It has to reach the caller,
// but must not leave the editor busy for good.
TEST_F(EditorHistory, AnUnexpectedThrowLeavesTheEditorIdle) {
    m_editor->RunAsync("Saving", [](const auto&, const auto&, std::stop_token) {
        return EditorViewModel::UiStep([] { throw std::logic_error("bug"); });
    });
    m_services.RunBackground();
    // Made after the background stage, so it hears what is announced while the failing step
    // unwinds.
    Announcements seen(*m_editor->Steps());
    EXPECT_THROW(m_services.RunPosted(), std::logic_error); // on to the application's guard
    EXPECT_FALSE(m_editor->Busy());
    // Both must be announced, or the Undo and Redo buttons would stay greyed after the failure.
    EXPECT_EQ(seen.Count("CanUndoChanged") > 0 && seen.Count("CanRedoChanged") > 0, true);
}

// An editor whose history spills the steps it lets go into a scratch folder, within a budget of so many steps.
class EditorHistorySpill : public EditorFixture {
protected:
    // Large enough for three planes with a size worth counting, small enough to write thirty steps
    // quickly.
    static constexpr int Width = 64;
    static constexpr int Height = 48;
    // Bytes of one spilled step: 3 × 64 × 48 × 4 = 36864. Starting with int64_t keeps the product
    // in 64 bits.
    static constexpr std::int64_t StepBytes = std::int64_t{3} * Width * Height * sizeof(float);

    std::unique_ptr<EditorViewModel> MakeSpilling(std::int64_t budget) {
        EditorServices services = Services();
        services.HistorySpillBudget = budget;
        return std::make_unique<EditorViewModel>(EditorOpening::Prepare(SourceOf(GeneratedPicture(3, Width, Height))),
                                                 services);
    }

    // A tool step whose every sample is its number.
    static void ToolStep(EditorViewModel& editor, int number) {
        // With every sample alike, one sample is enough to tell which step is shown.
        EditLayer::PlaneList planes(3, std::vector<float>(static_cast<std::size_t>(Width) * Height,
                                                          static_cast<float>(number)));
        editor.SetLayers(std::make_shared<EditLayer>(std::move(planes), Width, Height, EditorViewModel::PreviewSize,
                                                     false),
                         nullptr, false, "");
        editor.Record(QStringLiteral("Tool %1").arg(number), std::nullopt);
    }

    // The last sample of the third plane, so a step read back with its last plane missing or cut
    // short would show.
    static float Shown(const EditorViewModel& editor) { return editor.Pipeline().Layer()->Planes()[2].back(); }

    // The planes this process's history keeps in scratch folders of the temporary folder, and the folders.
    static std::pair<std::size_t, std::size_t> Spilled() {
        // The process id keeps out the folders of other test processes running at the same time.
        // The dash after it keeps id 12 from matching the folders of 123.
        const std::string prefix = std::string(HistorySpill::FolderPrefix) + std::to_string(::getpid()) + "-";
        std::size_t planes = 0;
        std::size_t folders = 0;
        for (const auto& folder : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
            if (folder.path().filename().string().starts_with(prefix)) {
                ++folders;
                for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
                    // Other files in the folder are not counted, so the number is that of the
                    // planes alone.
                    planes += entry.path().extension() == ".plane" ? 1 : 0;
                }
            }
        }
        return {planes, folders};
    }

    // The spilled planes and folders once the writes in flight have finished (they run off the UI thread): what
    // Spilled gives when it equals the expected, or at a deadline of 30 seconds.
    static std::pair<std::size_t, std::size_t> SpilledSettled(std::pair<std::size_t, std::size_t> expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::pair<std::size_t, std::size_t> seen = Spilled();
        while (seen != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen = Spilled();
        }
        // The last count seen, even when time ran out, so that the caller's comparison prints the
        // real numbers.
        return seen;
    }
};

// Memory holds as few pairs as without spilling, but every step stays restorable because the rest
// lies in scratch files.
TEST_F(EditorHistorySpill, ThirtyToolStepsStayUndoableWithFourPairsInMemory) {
    auto editor = MakeSpilling(HistorySpill::DefaultBudget);
    // The opening is a generated picture without a number of its own, so its sample is kept for
    // comparison.
    const float opened = Shown(*editor);
    constexpr int Steps = 30;
    for (int i = 1; i <= Steps; ++i) {
        ToolStep(*editor, i);
        EXPECT_LE(editor->KeptPixelPairs(), 4) << i;
    }
    for (const HistoryItem& row : editor->Steps()->Rows()) {
        EXPECT_TRUE(row.Restorable) << row.Index;
        EXPECT_NE(row.Tip(), "Not kept: the data of older tool steps is let go to save memory") << row.Index;
    }
    // The steps spilled are read back on the pool: each shows once the read has ended.
    for (int i = Steps - 1; i >= 1; --i) {
        ASSERT_TRUE(editor->Undo()) << i;
        // Undo returns before a spilled step has been read, so the picture may be compared only
        // after this.
        m_services.Settle();
        EXPECT_EQ(Shown(*editor), static_cast<float>(i));
        // Steps read back must push others out, or walking through the history would fill the
        // memory again.
        EXPECT_LE(editor->KeptPixelPairs(), 4) << i;
    }
    ASSERT_TRUE(editor->Undo());
    m_services.Settle();
    EXPECT_EQ(Shown(*editor), opened);
    EXPECT_FALSE(editor->Steps()->CanUndo());
    for (int i = 1; i <= Steps; ++i) {
        ASSERT_TRUE(editor->Redo()) << i;
        m_services.Settle();
        EXPECT_EQ(Shown(*editor), static_cast<float>(i));
    }
    // 28 of the 30 steps have files by now, with three planes each: 84 files in one folder.
    const std::pair<std::size_t, std::size_t> written{3 * (Steps - 2), 1};
    EXPECT_EQ(SpilledSettled(written), written);
    // The files are counted straight after this, without polling, so the folder must be gone when
    // the destructor returns.
    editor.reset();
    EXPECT_EQ(Spilled(), (std::pair<std::size_t, std::size_t>{0, 0})) << "the scratch folder goes with the editor";
}

TEST_F(EditorHistorySpill, OverTheBudgetTheOldestSpilledStepsAreForgotten) {
    // Room for exactly three steps of 36864 bytes, 110592 in all; a fourth pushes out the oldest.
    auto editor = MakeSpilling(3 * StepBytes);
    for (int i = 1; i <= 10; ++i) {
        ToolStep(*editor, i);
    }
    // In memory: the opening, 10 (on screen), 9 and 8; in scratch files the three newest let go: 7, 6, 5.
    for (const HistoryItem& row : editor->Steps()->Rows()) {
        const bool kept = row.Index == 0 || row.Index >= 5;
        EXPECT_EQ(row.Restorable, kept) << row.Index;
    }
    ASSERT_TRUE(editor->GoTo(5));
    m_services.Settle();
    EXPECT_EQ(Shown(*editor), 5.0F);
    // Step 4 is neither in memory nor in a scratch file, so the jump is refused at once instead of
    // starting a read.
    EXPECT_FALSE(editor->GoTo(4));
    // Cutting the redo steps takes their scratch files with them.
    ToolStep(*editor, 11);
    // The opening, steps 1 to 5 and the new one, Tool 11, at index 6. Forgotten steps keep their
    // rows.
    EXPECT_EQ(editor->Steps()->Rows().size(), 7u);
    EXPECT_EQ(Spilled().first, 0u) << "the files of 6, 7 and 8 went with the steps";
    const std::pair<std::size_t, std::size_t> written{2 * 3, 1};
    // Step 5, let go once more, is written again.
    for (int i = 12; i <= 14; ++i) {
        // Three newer steps fill the places in memory, so step 5 and Tool 11 are both let go and
        // written.
        ToolStep(*editor, i);
    }
    EXPECT_EQ(SpilledSettled(written), written) << "steps 5 and 11";
    ASSERT_TRUE(editor->GoTo(5));
    m_services.Settle();
    EXPECT_EQ(Shown(*editor), 5.0F);
}

// Undo and Redo pressed while a step spilled to the scratch folder is read back: the step on screen stays until the
// read ends, and the editor then lands where the presses left it.
class EditorSpilledStepReads : public EditorHistorySpill, public ::testing::WithParamInterface<StepPresses> {
protected:
    // Enough for both kinds: 8, 7 and 6 stay in memory, and 5 is the newest that has to be read.
    static constexpr int Steps = 8;

    // An editor of eight tool steps undone to the newest step read from the scratch folder, that read not run yet.
    // Once the writes have ended no writer holds the layers: every spilled step is read from its files.
    std::unique_ptr<EditorViewModel> UndoneToASpilledStep() {
        auto editor = MakeSpilling(HistorySpill::DefaultBudget);
        for (int i = 1; i <= Steps; ++i) {
            ToolStep(*editor, i);
        }
        m_services.Settle();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto written = [&] {
            for (const EditState& step : editor->HistorySteps()) {
                // Steps without a spill are passed over; each of the others must have finished
                // writing.
                if (step.Spilled && !HistorySpill::Written(*step.Spilled)) {
                    return false;
                }
            }
            return true;
        };
        while (!written() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // EXPECT rather than ASSERT, because ASSERT can be used only in functions that return
        // void.
        EXPECT_TRUE(written()) << "the spills were written within 30 seconds";
        // Stops with the read asked for but not run, so a test can press keys or remove files in
        // between.
        m_spilledStep = UndoUntilAStepIsRead(*editor);
        return editor;
    }

    // Index of the step whose read is pending, set by UndoneToASpilledStep; the step on screen is
    // a different one.
    int m_spilledStep = 0;
};

TEST_P(EditorSpilledStepReads, ThePictureShownStaysUntilTheReadEndsAndTheLastPressIsWhereItLands) {
    const StepPresses& c = GetParam();
    const auto editor = UndoneToASpilledStep();
    // Still the step on screen: asking for the read has moved the aim but not the picture.
    const int shownStep = editor->Steps()->StepIndex();
    ASSERT_NE(m_spilledStep, shownStep) << "a step read from the scratch folder is waited for";
    ASSERT_TRUE(editor->HistorySteps()[static_cast<std::size_t>(m_spilledStep)].Spilled);
    EXPECT_EQ(editor->Status(), QStringLiteral("Reading step %1 back\u2026").arg(m_spilledStep + 1));
    EXPECT_TRUE(editor->ReadingStep());
    for (const char press : std::string_view(c.Presses)) {
        // Presses are accepted while the read is pending, and each one moves the step aimed at.
        ASSERT_TRUE(press == 'u' ? editor->Undo() : editor->Redo()) << press;
    }
    EXPECT_EQ(editor->Steps()->StepIndex(), shownStep) << "nothing is shown before the read ends";
    EXPECT_EQ(Shown(*editor), static_cast<float>(shownStep)) << "while reading";
    m_services.Settle();
    // Landed counts steps back from the one being read: with step 5 pending and Landed 1 the
    // editor ends at step 4, and the status begins "At step 5: Tool 4".
    const int landed = m_spilledStep - c.Landed;
    EXPECT_FALSE(editor->ReadingStep());
    EXPECT_EQ(editor->Steps()->StepIndex(), landed);
    // Aim and screen agree again, so the next press starts from what is shown.
    EXPECT_EQ(editor->AimedStep(), landed);
    EXPECT_EQ(Shown(*editor), static_cast<float>(landed)) << "landed";
    EXPECT_TRUE(editor->Status().startsWith(QStringLiteral("At step %1: Tool %2").arg(landed + 1).arg(landed)))
        << editor->Status().toStdString();
}

// The case's Name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Presses, EditorSpilledStepReads, ::testing::ValuesIn(StepPressCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A plain TEST_F on the parameterised fixture: it runs once and must not call GetParam.
TEST_F(EditorSpilledStepReads, AStepWhoseScratchFilesWentSaysSoAndKeepsThePictureShown) {
    const auto editor = UndoneToASpilledStep();
    const int shownStep = editor->Steps()->StepIndex();
    // The files went after the read was asked for and before it ran.
    const std::string prefix = std::string(HistorySpill::FolderPrefix) + std::to_string(::getpid()) + "-";
    for (const auto& folder : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        if (folder.path().filename().string().starts_with(prefix)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
                // Removes the files but leaves the folder, so the failure comes from reading the
                // planes.
                std::filesystem::remove(entry.path());
            }
        }
    }
    // The pending read runs now and finds nothing.
    m_services.Settle();
    EXPECT_EQ(editor->Steps()->StepIndex(), shownStep);
    // The aim returns to the step shown; left at the lost step, later presses would count from a
    // place the editor did not reach.
    EXPECT_EQ(editor->AimedStep(), shownStep);
    EXPECT_EQ(Shown(*editor), static_cast<float>(shownStep)) << "after the failed read";
    EXPECT_EQ(editor->Status(), QStringLiteral("Could not read step %1 back: its files in the scratch folder are "
                                               "missing or damaged. The picture stays at step %2.")
                                    .arg(m_spilledStep + 1)
                                    .arg(shownStep + 1));
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_FALSE(editor->Available(m_spilledStep)) << "its files are not reached for again";
    // The record of the spill is dropped, and that greys the step: no picture, no chain and no
    // files are left to restore it from.
    EXPECT_FALSE(editor->HistorySteps()[static_cast<std::size_t>(m_spilledStep)].Spilled);
}

} // namespace
} // namespace halvorn::app
