/*
 * Runs star removal, merging and dropping of the stars layer, with fake programs in place of the
 * outside tools. An editor looks for its program when it is opened, so a test that needs one
 * installs it first, then opens the editor, starts the action and settles the services. FAKE_
 * variables tell the fake programs where to write and how to behave, and Log reads back what they
 * wrote. Each action that succeeds must add one step.
 */
#include "EditorFixture.h"

#include "support/FakeProgram.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace halvorn::app {
namespace {

using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;

class EditorStars : public EditorFixture {
protected:
    // No program is installed here, so a test that calls neither install method gets an editor
    // without a star remover.
    EditorStars()
        : m_log("FAKE_LOG", (m_folder / "log.txt").string()), m_seen("FAKE_SEEN", (m_folder / "seen.fits").string()),
          m_pwd("FAKE_PWD", (m_folder / "pwd.txt").string()) {}

    void InstallRcAstro() {
        m_settings.RcAstroPath = WriteFakeProgram(m_folder / "rc" / "rc-astro", testing::FakeRcAstro).string();
    }
    void InstallStarNet() {
        m_settings.StarNetPath = WriteFakeProgram(m_folder / "sn" / "starnet2", testing::FakeStarNet).string();
    }

    // An editor whose discovery has finished.
    std::unique_ptr<EditorViewModel> Opened() {
        auto editor = Colour();
        m_services.Settle();
        return editor;
    }

    // Gives an empty string when no program has written a log, because reading from a stream that
    // failed to open ends at once.
    std::string Log() const {
        std::ifstream in(m_folder / "log.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The variables below take their values from this folder's path, so it has to be declared
    // before them.
    TempDir m_folder;
    ScopedVariable m_log;
    ScopedVariable m_seen;
    ScopedVariable m_pwd;
};

TEST_F(EditorStars, RemovingTheStarsMakesALayerOfTheirOwnInOneStep) {
    InstallRcAstro();
    auto editor = Opened();
    ASSERT_TRUE(editor->OutsideToolsFound()->StarToolAvailable());
    ASSERT_TRUE(editor->CanRemoveStars());
    const int steps = editor->Steps()->StepIndex();
    editor->RemoveStarsAsync();
    m_services.Settle();
    EXPECT_TRUE(editor->HasStars());
    EXPECT_TRUE(editor->StarsFromThis());
    EXPECT_EQ(editor->StarsFrom(), "this picture");
    // Stars that are already apart cannot be taken out again; the undo below makes removal
    // possible once more.
    EXPECT_FALSE(editor->CanRemoveStars());
    EXPECT_EQ(editor->Steps()->StepIndex(), steps + 1);
    EXPECT_EQ(editor->Steps()->Rows().front().Text,
              "Took the stars out (StarXTerminator): the stars are a layer of their own");
    EXPECT_EQ(editor->Status(),
              "The stars are a layer of their own now (CUDA:0). Stretch the picture and the stars apart.");
    EXPECT_FALSE(editor->StatusIsError());
    EXPECT_EQ(editor->OutsideToolsFound()->StarToolBadge(), "StarXTerminator");
    ASSERT_TRUE(editor->Undo());
    m_services.Settle();
    EXPECT_FALSE(editor->HasStars());
    EXPECT_TRUE(editor->CanRemoveStars());
}

TEST_F(EditorStars, AProgramChosenInTheSettingsSinceTheToolsWereMadeServesTheNextEditor) {
    // This editor is opened while no program is set and stays open to the end, so the last check
    // can tell a search made for each editor from one shared by both.
    auto before = Opened();
    EXPECT_FALSE(before->OutsideToolsFound()->StarToolAvailable());
    m_settings.StarNetPath = WriteFakeProgram(m_folder / "sn" / "starnet2", testing::FakeStarNet).string();
    m_settings.StarRemoval = "starnetastro";
    auto next = Opened();
    EXPECT_TRUE(next->OutsideToolsFound()->StarToolAvailable());
    EXPECT_EQ(next->OutsideToolsFound()->StarToolName(), "StarNet2");
    EXPECT_FALSE(before->OutsideToolsFound()->StarToolAvailable()) << "an open editor keeps what it found";
}

TEST_F(EditorStars, UnscreenIsPassedOnlyToAProgramThatCanUnscreen) {
    struct Case {
        bool StarNet;
        bool Unscreen;
        bool Passed;
    };
    // The flag needs both the user's wish and a program that can do it: RC-Astro gets it only when
    // asked, and StarNet does not get it even when asked.
    for (const Case row : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "StarNet " << row.StarNet << " unscreen " << row.Unscreen);
        // What an earlier row logged must not answer for this one: the first row logs the flag and
        // the second expects it to be absent.
        std::filesystem::remove(m_folder / "log.txt");
        if (row.StarNet) {
            // The rows before this one set the path, and the settings outlive each row. Clearing
            // it leaves StarNet as the only program to be found.
            m_settings.RcAstroPath.clear();
            InstallStarNet();
        } else {
            InstallRcAstro();
        }
        auto editor = Opened();
        editor->Sharpen()->SetStarUnscreen(row.Unscreen);
        editor->RemoveStarsAsync();
        m_services.Settle();
        EXPECT_TRUE(editor->HasStars()) << editor->Status().toStdString();
        // An empty log lacks the flag too, so the rows that expect no flag prove something only
        // because the line above shows that the stars were really removed.
        EXPECT_EQ(Log().find("--unscreen") != std::string::npos, row.Passed);
    }
}

TEST_F(EditorStars, WithoutAStarRemoverNothingChangesAndTheUserIsTold) {
    auto editor = Opened();
    const int steps = editor->Steps()->StepIndex();
    // The call may be made without a remover; it ends in an error status that names the way out,
    // and no step is added.
    editor->RemoveStarsAsync();
    m_services.Settle();
    EXPECT_FALSE(editor->HasStars());
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_TRUE(editor->Status().contains(
        "Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in Settings."))
        << editor->Status().toStdString();
}

TEST_F(EditorStars, AFailingOrCancelledRemovalChangesNothing) {
    InstallRcAstro();
    for (const char* mode : {"error", "sleep"}) {
        SCOPED_TRACE(mode);
        // Lives for one pass of the loop, so each editor and its program run under their own mode
        // and nothing carries over to the next.
        const ScopedVariable fakeMode("FAKE_MODE", mode);
        const ScopedVariable child("FAKE_CHILD", (m_folder / "child.txt").string());
        auto editor = Opened();
        const int steps = editor->Steps()->StepIndex();
        editor->RemoveStarsAsync();
        if (std::string(mode) == "sleep") {
            // Cancelling has to come before Settle, which lets the work run to its end and would
            // leave nothing to cancel.
            editor->Cancel();
        }
        m_services.Settle();
        EXPECT_FALSE(editor->HasStars());
        EXPECT_EQ(editor->Steps()->StepIndex(), steps);
        // Both ways out must clear the busy state, or the editor would go on refusing actions such
        // as dropping the stars.
        EXPECT_FALSE(editor->Busy());
        if (std::string(mode) == "sleep") {
            EXPECT_EQ(editor->Status(), "Cancelled.");
        } else {
            EXPECT_TRUE(editor->StatusIsError());
            EXPECT_TRUE(editor->Status().contains("The licence has expired.")) << editor->Status().toStdString();
        }
    }
}

TEST_F(EditorStars, MergingBakesBothLayersIntoOnePictureThatUndoSplitsAgain) {
    auto editor = WithStars();
    // Finishes the pending work first, so that the preview and step index noted below belong to an
    // editor at rest.
    m_services.Settle();
    const QImage before = editor->View()->Preview();
    const int steps = editor->Steps()->StepIndex();
    editor->MergeStarsAsync();
    m_services.Settle();
    EXPECT_FALSE(editor->HasStars());
    EXPECT_TRUE(editor->IsMergedLayer());
    EXPECT_EQ(editor->Steps()->StepIndex(), steps + 1);
    EXPECT_EQ(editor->Steps()->Rows().front().Text, "Merged Picture and Stars layers for final touches");
    EXPECT_EQ(editor->Status(), "Layers merged. Curves, contrast and saturation are now ready for final adjustments "
                                "on the whole picture (Undo un-merges).");
    // Only the size of the preview is compared; the pixels may differ after merging.
    ASSERT_EQ(editor->View()->Preview().size(), before.size());
    ASSERT_TRUE(editor->Undo());
    m_services.Settle();
    EXPECT_TRUE(editor->HasStars());
    EXPECT_FALSE(editor->IsMergedLayer());
}

TEST_F(EditorStars, MergingOrDroppingWithoutAStarsLayerAddsNoStep) {
    auto editor = Opened();
    const int steps = editor->Steps()->StepIndex();
    editor->MergeStarsAsync();
    // Settling between the two calls matters: a busy editor ignores DropStars, and the test would
    // then not show that the missing layer is the reason.
    m_services.Settle();
    editor->DropStars();
    m_services.Settle();
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_FALSE(editor->Busy());
}

TEST_F(EditorStars, DroppingLeavesTheStarsOutButNotWhileBusy) {
    auto editor = WithStars();
    m_services.Settle();
    editor->MergeStarsAsync(); // busy until the pool runs it
    // The merge is still waiting, so this call must be ignored and the layer stays.
    editor->DropStars();
    EXPECT_TRUE(editor->HasStars());
    // Without the cancel, Settle would carry out the merge and leave no stars layer for the second
    // drop.
    editor->Cancel();
    m_services.Settle();
    const int steps = editor->Steps()->StepIndex();
    // Dropping takes effect within the call, so the checks follow without a Settle.
    editor->DropStars();
    EXPECT_FALSE(editor->HasStars());
    EXPECT_EQ(editor->Steps()->StepIndex(), steps + 1);
    EXPECT_EQ(editor->Steps()->Rows().front().Text, "Dropped the stars layer");
    EXPECT_EQ(editor->Status(), "The stars layer is gone.");
    // This test installs no program, so with the layer gone the badge has no tool to name.
    EXPECT_EQ(editor->OutsideToolsFound()->StarToolBadge(), "Unavailable");
}

} // namespace
} // namespace halvorn::app
