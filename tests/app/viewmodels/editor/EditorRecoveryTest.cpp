/*
 * Records tool steps in an editor whose recovery folder lies under a temporary folder, then looks
 * into that folder through EditorRecovery to see whether unsaved work was written, dropped or can
 * be restored. Time and background work move when a test says so: Advance carries the clock
 * forward and Settle lets queued work finish, so a recovery is expected after both and not after
 * Settle alone. GoogleTest builds a new fixture for each test, so no recovery carries over from
 * one test to the next.
 */
#include "EditorFixture.h"

#include "viewmodels/editor/EditorRecovery.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// An editor that keeps its recovery project in a folder of the test's.
class EditorRecoveryTest : public EditorFixture {
protected:
    std::unique_ptr<EditorViewModel> Open(EditorSource source) {
        EditorServices services = Services();
        services.RecoveryFolder = Folder();
        auto editor =
            std::make_unique<EditorViewModel>(EditorOpening::Prepare(std::move(source)), std::move(services));
        m_services.Settle();
        return editor;
    }
    fs::path Folder() const { return m_root / "recovery" / "editor"; }
    // A tool step that sets every sample to `value`.
    static void ToolStep(EditorViewModel& editor, float value) {
        const EditLayer& shown = *editor.Pipeline().Layer();
        // Plane count and size come from the layer shown, so the step changes sample values and
        // nothing else: a picture of 3 planes at 32 x 24 gets three vectors of 768 equal floats.
        EditLayer::PlaneList planes(shown.Planes().size(),
                                    std::vector<float>(static_cast<std::size_t>(shown.Width()) * shown.Height(), value));
        editor.SetLayers(std::make_shared<EditLayer>(std::move(planes), shown.Width(), shown.Height(),
                                                     EditorViewModel::PreviewSize, false),
                         nullptr, false, "");
        // SetLayers swaps the layer and Record then adds the step that the history lists. The
        // values passed in, such as 0.25 and 0.5, are exact in binary, so the step texts come out
        // short and samples can be compared with ==.
        editor.Record(QStringLiteral("Tool %1").arg(value), std::nullopt);
    }
    // Lets the calm moment pass and the pool write.
    void Calm() {
        // The clock has to move first: the write becomes due when the edits have been calm long
        // enough, and Settle then runs it. Settling alone leaves the folder empty.
        m_services.Advance(std::chrono::seconds(3));
        m_services.Settle();
    }
    static std::vector<std::string> Steps(const EditorViewModel& editor) {
        std::vector<std::string> texts;
        for (const EditState& step : editor.HistorySteps()) {
            texts.push_back(step.Text);
        }
        return texts;
    }

    testing::TempDir m_root;
};

TEST_F(EditorRecoveryTest, UnsavedWorkIsKeptAtACalmMomentAndRestoredWithItsHistory) {
    auto editor = Open(SourceOf(GeneratedPicture(3, 32, 24)));
    EXPECT_FALSE(EditorRecovery::Find(Folder())) << "nothing to keep before an edit";
    ToolStep(*editor, 0.25f);
    m_services.Settle();
    EXPECT_FALSE(EditorRecovery::Find(Folder())) << "written only once the edits have calmed";
    ToolStep(*editor, 0.5f);
    Calm();
    const std::optional<EditorRecovery::Left> left = EditorRecovery::Find(Folder());
    ASSERT_TRUE(left);
    // The opening counts as a step, so two tool steps make three.
    EXPECT_EQ(left->Steps, 3u);

    // The program stops here without closing the editor (the test lets the model go without its destructor's
    // clean-up by taking the folder's files first).
    const fs::path kept = m_root / "kept";
    fs::copy(Folder(), kept, fs::copy_options::recursive);
    editor.reset();
    EXPECT_FALSE(fs::exists(Folder())) << "a clean close removes the recovery";
    // The copy goes back to the path the closed editor used, which leaves the disk as a program
    // that stopped without closing would. The rename needs that path to be free, as the check
    // above has shown.
    fs::rename(kept, Folder());

    const auto restored = Open(EditorRecovery::Restore(Folder(), m_root.Path().string()));
    EXPECT_EQ(restored->Pipeline().Layer()->Planes()[0].front(), 0.5f);
    const std::vector<std::string> steps = Steps(*restored);
    // The three steps kept plus one that the restoring itself adds at the end.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1], "Tool 0.25");
    EXPECT_EQ(steps[2], "Tool 0.5");
    EXPECT_TRUE(steps[3].starts_with("Restored unsaved work \u00b7 ")) << steps[3];
    EXPECT_TRUE(restored->Saving()->HasUnsavedChanges()) << "restored work is not saved yet";
    EXPECT_FALSE(restored->Saving()->HasProject());
    Calm();
    EXPECT_TRUE(EditorRecovery::Find(Folder())) << "kept while it is unsaved";
}

TEST_F(EditorRecoveryTest, UndoingToTheSavedStepClearsTheRecovery) {
    auto editor = Open(SourceOf(GeneratedPicture(1, 16, 12)));
    ToolStep(*editor, 0.75f);
    Calm();
    ASSERT_TRUE(EditorRecovery::Find(Folder()));
    ASSERT_TRUE(editor->Undo());
    // The undo returns to the opening, which counts as saved; the folder is gone once the queued
    // work has run.
    m_services.Settle();
    EXPECT_FALSE(editor->Saving()->HasUnsavedChanges());
    EXPECT_FALSE(fs::exists(Folder()));
    // A write that was waiting for its calm moment writes nothing once there is nothing unsaved.
    Calm();
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(EditorRecoveryTest, NoRecoveryIsWrittenWhileARunChangesTheLayers) {
    auto editor = Open(SourceOf(GeneratedPicture(1, 16, 12)));
    ToolStep(*editor, 0.75f);
    // Holds back what the run posts for its end, so the run stays unfinished and the editor busy
    // even after its background part is done.
    m_services.HoldPosted();
    editor->RunAsync("Waiting", [](const auto&, const auto&, std::stop_token) -> EditorViewModel::UiStep {
        return [] {};
    });
    // The calm moment for the tool step passes here, during the run, and must not lead to a write.
    m_services.Advance(std::chrono::seconds(3));
    m_services.RunBackground();
    EXPECT_FALSE(EditorRecovery::Find(Folder())) << "the editor was busy";
    m_services.ReleaseHeld();
    m_services.Settle();
    EXPECT_FALSE(editor->Busy());
    // The step is still unsaved after the run, so a further calm moment writes the recovery that
    // was put off.
    Calm();
    EXPECT_TRUE(EditorRecovery::Find(Folder()));
}

TEST_F(EditorRecoveryTest, ADamagedOrHalfWrittenRecoveryIsNotOffered) {
    fs::create_directories(Folder());
    EXPECT_FALSE(EditorRecovery::Find(Folder()));
    // The text stops after its first member, so the file exists but is not complete JSON. The
    // temporary stream closes at the end of the statement, which puts the bytes on disk before
    // Find looks.
    std::ofstream(Folder() / "project.json") << "{\"format\": \"veldrin-project\", ";
    EXPECT_FALSE(EditorRecovery::Find(Folder()));
    // Discard removes the folder even when Find offers nothing from it.
    EditorRecovery::Discard(Folder());
    EXPECT_FALSE(fs::exists(Folder()));
}

} // namespace
} // namespace halvorn::app
