/*
 * Saves editors as projects in a temporary folder, reopens them and compares both the files and
 * what the editor shows. Open, Picture, Save and Reopened in the first fixture carry this round
 * trip, settling the pending work after each step. EditorProjectHistory builds on it with a list
 * of pictures, one for each step of the history, which undo and redo after reopening must match
 * exactly. EditorStepReads goes further and stops while a past step is still being read from its
 * files, so its tests act before they settle. The remaining tests cover cancelled, failed and
 * refused work and what closing or quitting answers.
 */
#include "EditorFixture.h"

#include "pictures/FitsReader.h"
#include "stores/projects/ProjectStore.h"
#include "support/TempDir.h"
#include "viewmodels/editor/ProjectOpener.h"

#include <gmock/gmock.h>

#include <array>
#include <filesystem>
#include <optional>
#include <fstream>
#include <set>
#include <string_view>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Creates missing folders above the file first. The stream is a temporary that closes at the end
// of its statement, so the text is on disk when this returns, and binary mode writes it byte for
// byte.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Lists one level and names folders as well as files, which is why "history" appears in the
// expected sets. The set makes the result independent of the order in which the directory is read.
// A folder that does not exist throws.
std::set<std::string> FilesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class EditorProjects : public EditorFixture {
protected:
    // Points the services at the temporary root before they are moved into the editor. The
    // opening's own work is settled, so a test starts with an idle editor that can save.
    std::unique_ptr<EditorViewModel> Open(EditorSource source) {
        EditorServices services = Services();
        services.ProjectsRoot = m_root.Path();
        auto editor =
            std::make_unique<EditorViewModel>(EditorOpening::Prepare(std::move(source)), std::move(services));
        m_services.Settle();
        return editor;
    }
    std::unique_ptr<EditorViewModel> Picture(std::vector<std::string> inputs = {}) {
        EditorSource source = SourceOf(GeneratedPicture(3, 32, 24));
        // The separator in this title must not reach the folder name: the saves without a name
        // expect "M31 Ha".
        source.Title = "M31 · Ha";
        source.Inputs = std::move(inputs);
        return Open(std::move(source));
    }
    std::unique_ptr<EditorViewModel> Reopened(const fs::path& folder) {
        return Open(ProjectOpener::Open(folder, m_root.Path().string()));
    }
    // Saves and waits; true when the save completed.
    bool Save(EditorViewModel& editor, const QString& name = {}) {
        // The spy has to exist before the save starts, or it could miss the signal. Exactly one
        // end is accepted, and its first argument tells success. An empty name leaves the choice
        // to the editor: the suggested name on the first save, the same folder on later ones.
        QSignalSpy ended(&editor, &EditorViewModel::ProjectSaveEnded);
        if (!editor.SaveProjectAsync(name)) {
            return false;
        }
        m_services.Settle();
        return ended.count() == 1 && ended.at(0).at(0).toBool();
    }
    fs::path Folder(const EditorViewModel& editor) const {
        return fs::path(editor.Saving()->ProjectFolderText().toStdString());
    }

    // The projects go into m_root; m_stacks stands for places outside it, from which a save has to
    // copy its input files.
    testing::TempDir m_root;
    testing::TempDir m_stacks;
};

TEST_F(EditorProjects, TheProjectTextsFollowTheFolderAndName) {
    const auto editor = Picture();
    EXPECT_FALSE(editor->Saving()->HasProject());
    EXPECT_EQ(editor->Saving()->SaveProjectText(), "Save as project\u2026");
    EXPECT_EQ(editor->Saving()->ProjectLine(), "");
    EXPECT_EQ(editor->Saving()->SuggestedProjectName(), "M31 Ha");
    EXPECT_FALSE(editor->Saving()->HasUnsavedChanges());
    QSignalSpy saved(editor.get(), &EditorViewModel::ProjectSaved);
    // The blanks at both ends are dropped, and the colon and the slash each become an underscore,
    // giving "M31_ Ha_OIII". The status, tip and project line then all use this changed name, not
    // the one typed.
    ASSERT_TRUE(Save(*editor, " M31: Ha/OIII "));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(Folder(*editor), m_root / "M31_ Ha_OIII");
    EXPECT_EQ(editor->Saving()->ProjectName(), "M31_ Ha_OIII");
    EXPECT_EQ(editor->Status(), "Saved the project M31_ Ha_OIII.");
    EXPECT_EQ(editor->Saving()->SaveProjectText(), "Save project");
    EXPECT_EQ(editor->Saving()->SaveProjectTip(), "Saves the layers and settings into the project M31_ Ha_OIII");
    EXPECT_EQ(editor->Saving()->ProjectLine(), "Project: M31_ Ha_OIII");
}

// One layer is saved as picture.fits, two as starless.fits and stars.fits. A save that changes
// from one form to the other must remove the files of the form left behind, or the folder would
// hold layers that no longer belong to the picture.
TEST_F(EditorProjects, LayerFilesFollowTheStarsLayer) {
    const auto editor = Picture();
    ASSERT_TRUE(Save(*editor));
    const fs::path folder = Folder(*editor);
    EXPECT_EQ(folder, m_root / "M31 Ha");
    EXPECT_EQ(FilesOf(folder), (std::set<std::string>{"picture.fits", "preview.jpg", "project.json"}));
    // Held on to so that the last part of the test can return to the very same layer without its
    // stars.
    const std::shared_ptr<EditLayer> picture = editor->Pipeline().Layer();
    const LinearPicture stars = GeneratedPicture(3, 32, 24, 0.01f);
    editor->SetLayers(picture, std::make_shared<EditLayer>(stars.Planes, 32, 24, EditorViewModel::PreviewSize, true),
                      true, "this picture");
    editor->Record("Stars out", std::nullopt);
    ASSERT_TRUE(Save(*editor));
    EXPECT_EQ(Folder(*editor), folder) << "later saves go into the same folder";
    // The opening step's layers are kept in "history" so that the reopened project can go back to them.
    EXPECT_EQ(FilesOf(folder),
              (std::set<std::string>{"starless.fits", "stars.fits", "preview.jpg", "project.json", "history"}));
    editor->SetLayers(picture, nullptr, false, "");
    editor->Record("Merged", std::nullopt);
    ASSERT_TRUE(Save(*editor));
    EXPECT_EQ(FilesOf(folder), (std::set<std::string>{"picture.fits", "preview.jpg", "project.json", "history"}));
}

TEST_F(EditorProjects, ASaveClearsWhatAKilledSaveLeftOfLayersItDoesNotWrite) {
    const auto editor = Picture();
    ASSERT_TRUE(Save(*editor));
    const fs::path folder = Folder(*editor);
    // A save with a stars layer was killed while writing it: its halves stay beside the project, which opens.
    for (const char* half : {"starless.fits.part", "stars.fits.part", "picture.fits.part", "project.json.part"}) {
        WriteText(folder / half, "half written");
    }
    EXPECT_NO_THROW(ProjectStore::Load(folder));
    // This step changes no layer, so the save has no past layers to keep and no "history" folder
    // appears. The save itself writes picture.fits alone, yet the halves of the starless and stars
    // files must go as well.
    editor->Record("Tool 1", std::nullopt);
    ASSERT_TRUE(Save(*editor));
    EXPECT_EQ(FilesOf(folder), (std::set<std::string>{"picture.fits", "preview.jpg", "project.json"}));
}

// An empty folder is enough to take the name. The number becomes part of the project's name, in
// the editor and in the saved data, so that name and folder agree.
TEST_F(EditorProjects, ATakenNameGoesIntoTheNumberedFolder) {
    fs::create_directories(m_root / "M31 Ha");
    const auto editor = Picture();
    ASSERT_TRUE(Save(*editor));
    EXPECT_EQ(Folder(*editor), m_root / "M31 Ha (2)");
    EXPECT_EQ(editor->Saving()->ProjectName(), "M31 Ha (2)");
    EXPECT_EQ(ProjectStore::Load(Folder(*editor)).Name, "M31 Ha (2)");
}

TEST_F(EditorProjects, StacksAreCopiedOnceUnderNamesOfTheirOwn) {
    WriteText(m_stacks / "one" / "a.fits", "first a");
    WriteText(m_stacks / "two" / "a.fits", "second a");
    WriteText(m_stacks / "b.fits", "b");
    // A file of the project already named b.fits but of other content is no copy of it.
    WriteText(m_root / "M31 Ha" / "inputs" / "b.fits", "not b");
    fs::create_directories(m_root / "M31 Ha");
    const auto editor = Picture({(m_stacks / "one" / "a.fits").string(), (m_stacks / "two" / "a.fits").string(),
                                 (m_stacks / "b.fits").string(), (m_stacks / "missing.fits").string(),
                                 (m_stacks / "one" / "a.fits").string()});
    ASSERT_TRUE(Save(*editor));
    const fs::path folder = Folder(*editor);
    const ProjectData saved = ProjectStore::Load(folder);
    // Five inputs give three entries: the second a.fits has other content and gets the name
    // a_2.fits, the missing file is left out, and the repeated one is not copied again. The paths
    // are relative to the project's folder.
    EXPECT_THAT(saved.Inputs, ElementsAre("inputs/a.fits", "inputs/a_2.fits", "inputs/b.fits"));
    EXPECT_EQ(FilesOf(folder / "inputs"), (std::set<std::string>{"a.fits", "a_2.fits", "b.fits"}));

    // Opened again and saved, it copies nothing: its stacks are inside it.
    const auto again = Reopened(folder);
    EXPECT_EQ(again->Source().Inputs.size(), 3u);
    QStringList statuses;
    // Every status is collected as it is set, because a passing "Copying" would be replaced by the
    // time the save has ended.
    QObject::connect(again.get(), &EditorViewModel::StatusChanged, [&] { statuses.push_back(again->Status()); });
    ASSERT_TRUE(Save(*again));
    for (const QString& status : statuses) {
        EXPECT_FALSE(status.startsWith("Copying")) << status.toStdString();
    }
    EXPECT_THAT(ProjectStore::Load(folder).Inputs, ElementsAre("inputs/a.fits", "inputs/a_2.fits", "inputs/b.fits"));
}

TEST_F(EditorProjects, AnOldProjectWithTheSameStackNameIsReused) {
    WriteText(m_stacks / "a.fits", "same");
    WriteText(m_root / "M31 Ha" / "inputs" / "a.fits", "same");
    fs::create_directories(m_root / "M31 Ha");
    const auto editor = Picture({(m_stacks / "a.fits").string()});
    ASSERT_TRUE(Save(*editor));
    EXPECT_THAT(ProjectStore::Load(Folder(*editor)).Inputs, ElementsAre("inputs/a.fits"));
}

// Four steps are made and two undone, so the save lists "Opened" and "Tool 1"; the frame settings
// add no step of their own. The saved data is then edited by hand to look like an older project
// with odd values. On reopening, the two past steps come first and the opening takes index 2, but
// without their data neither can be returned to.
TEST_F(EditorProjects, ReopenedProjectsShowTheirPastStepsAndFrame) {
    const auto editor = Picture();
    editor->Record("Tool 1", std::nullopt);
    editor->Record("Tool 2", std::nullopt);
    editor->Record("Tool 3", std::nullopt);
    ASSERT_TRUE(editor->Undo());
    ASSERT_TRUE(editor->Undo());
    editor->Frame()->SetFrameOn(true);
    editor->Frame()->SetFrameSubtitle("Andromeda");
    ASSERT_TRUE(Save(*editor, "M31"));
    const fs::path folder = Folder(*editor);
    EXPECT_THAT(ProjectStore::Load(folder).Steps, ElementsAre("Opened \u00b7 M31 \u00b7 Ha", "Tool 1"))
        << "the redo tail is not kept";
    ProjectData data = ProjectStore::Load(folder);
    ASSERT_EQ(data.StepTimes.size(), 2u) << "the save keeps each step's time";
    // Times far from the moment of the save and a minute apart, so that a step given the save's
    // time, or its neighbour's, would be noticed.
    data.StepTimes = {std::chrono::system_clock::from_time_t(1'800'000'000),
                      std::chrono::system_clock::from_time_t(1'800'000'060)};
    // Far beyond the last style, to see the index brought back into range on opening.
    data.FrameStyle = 99;
    data.FrameTitle = "";
    // Written as a project of before the steps' data was kept.
    data.StepData.clear();
    ProjectStore::SaveJson(folder, data);

    const auto again = Reopened(folder);
    ASSERT_EQ(again->HistorySteps().size(), 3u);
    EXPECT_EQ(again->HistorySteps()[2].Text, "Opened the project \u00b7 M31 \u00b7 Ha");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(again->HistorySteps()[i].Time, QDateTime::fromSecsSinceEpoch(1'800'000'000 + 60 * i))
            << "each past step keeps the time it was made at, not the save's: " << i;
    }
    EXPECT_EQ(again->Steps()->OpeningIndex(), 2);
    EXPECT_FALSE(again->Available(0));
    EXPECT_FALSE(again->Available(1));
    EXPECT_FALSE(again->Steps()->CanUndo());
    ASSERT_EQ(again->Steps()->Rows().size(), 3u);
    EXPECT_EQ(again->Steps()->Rows()[1].Tip(), "Not kept: the data of older tool steps is let go to save memory");
    EXPECT_EQ(again->Steps()->UndoTip(), "Nothing to undo: the data of older tool steps is let go to save memory");
    EXPECT_EQ(again->Saving()->ProjectName(), "M31");
    EXPECT_EQ(Folder(*again), folder);
    EXPECT_FALSE(again->Saving()->HasUnsavedChanges());
    again->Record("Tool 4", std::nullopt);
    EXPECT_TRUE(again->Saving()->HasUnsavedChanges());
    ASSERT_TRUE(again->Undo());
    // Whether changes are unsaved depends on the step the editor stands on, so going back to the
    // saved one is enough; no new save is needed.
    EXPECT_FALSE(again->Saving()->HasUnsavedChanges()) << "undone to the saved step";
    EXPECT_TRUE(again->Frame()->FrameOn());
    EXPECT_EQ(again->Frame()->FrameStyleIndex(), EditorFrame::FrameStyleNames().size() - 1) << "clamped";
    EXPECT_EQ(again->Frame()->FrameTitle(), "M31") << "an empty title keeps the frame's own";
    EXPECT_EQ(again->Frame()->FrameSubtitle(), "Andromeda");
}

// What a step showed: its layers' planes and its looks.
struct Shown {
    // Copies of the values, not pointers to the layers, so nothing done later in the editor can
    // change what was noted.
    EditLayer::PlaneList Picture;
    // Empty when the step had no stars layer.
    std::optional<EditLayer::PlaneList> Stars;
    // Index 0 is the picture's look, index 1 the stars'.
    std::array<LayerLook, 2> Looks;

};

// Each part apart, so that a failure says which differs.
void ExpectShows(const Shown& shown, const Shown& expected, const std::string& what) {
    // The floats are compared exactly, so a picture must come back from its files without the
    // slightest change.
    EXPECT_TRUE(shown.Picture == expected.Picture) << what << ": the picture layer";
    EXPECT_EQ(shown.Stars.has_value(), expected.Stars.has_value()) << what << ": a stars layer";
    // Two steps without stars count as equal; a missing layer on one side alone does not.
    EXPECT_TRUE(shown.Stars == expected.Stars) << what << ": the stars layer";
    EXPECT_EQ(shown.Looks[0], expected.Looks[0]) << what << ": the picture's look";
    EXPECT_EQ(shown.Looks[1], expected.Looks[1]) << what << ": the stars' look";
}

// Needs an editor that has a picture layer, since that one is read without a check; the stars
// layer may be absent.
Shown ShownBy(const EditorViewModel& editor) {
    const std::shared_ptr<EditLayer> stars = editor.Pipeline().Stars();
    return {editor.Pipeline().Layer()->Planes(),
            stars ? std::optional<EditLayer::PlaneList>(stars->Planes()) : std::nullopt, editor.Looks()};
}

// Works on a copy of the planes and returns a new layer of the same size and kind, so the layer
// passed in keeps its values.
std::shared_ptr<EditLayer> Scaled(const EditLayer& layer, float factor) {
    EditLayer::PlaneList planes = layer.Planes();
    for (std::vector<float>& plane : planes) {
        for (float& value : plane) {
            value *= factor;
        }
    }
    return std::make_shared<EditLayer>(std::move(planes), layer.Width(), layer.Height(),
                                       EditorViewModel::PreviewSize, layer.IsStars());
}

// A project without past data has no "history" folder, and FilesOf would throw on it; an empty set
// stands for that case.
std::set<std::string> HistoryFiles(const fs::path& folder) {
    return fs::exists(folder / "history") ? FilesOf(folder / "history") : std::set<std::string>{};
}

class EditorProjectHistory : public EditorProjects {
protected:
    // Tool steps, changes of looks and stamp strokes, each step's picture taken as it was made.
    std::unique_ptr<EditorViewModel> Edited() {
        auto editor = Open(SourceOf(StarField(3, 160, 120, 12)));
        // Entry 0 is the opening step. From here on m_shown and the editor's history must grow
        // together, one entry for each step, because the index of one is used for the other.
        m_shown.push_back(ShownBy(*editor));
        // Makes one change, lets its work end and notes the result. The change passed in has to
        // add exactly one step to the history.
        const auto step = [&](auto change) {
            change();
            m_services.Settle();
            m_shown.push_back(ShownBy(*editor));
        };
        step([&] {
            editor->SetLayers(Scaled(*editor->Pipeline().Layer(), 0.8f), nullptr, false, "");
            editor->Record("Picture: Gradient removed", std::nullopt);
        });
        step([&] { editor->Look()->SetBrightness(0.3); });
        editor->CanvasTools()->SetStampActive(true);
        editor->SetStampHeal(false);
        // The call with true adds no step, so it stands outside step(). Each stroke below runs
        // from StampStart to StampEnd and counts as one step.
        editor->StampStart(QPointF(40, 40), true);
        for (const QPointF at : {QPointF(100, 60), QPointF(120, 90)}) {
            step([&] {
                editor->StampStart(at, false);
                editor->StampMove(at + QPointF(6, 3));
                editor->StampEnd();
            });
        }
        editor->CanvasTools()->SetStampActive(false);
        // The only change that replaces both layers: the picture is scaled by 1.1 and a stars
        // layer joins it. This is step 5, and the change of brightness after it is step 6.
        step([&] {
            const LinearPicture stars = GeneratedPicture(3, 160, 120, 0.02f);
            editor->SetLayers(Scaled(*editor->Pipeline().Layer(), 1.1f),
                              std::make_shared<EditLayer>(stars.Planes, 160, 120, EditorViewModel::PreviewSize, true),
                              true, "this picture");
            editor->Record("Picture + Stars: Stars removed", std::nullopt);
        });
        step([&] { editor->Look()->SetBrightness(0.35); });
        return editor;
    }

    // Undoes from the opening step back to the first, each step showing what it showed before the save.
    void UndoesEveryStep(EditorViewModel& again, std::size_t steps) {
        // Reopening adds a step of its own, so seven saved steps make eight. That opening step
        // shows the same picture as the last saved one, m_shown[steps - 1].
        ASSERT_EQ(again.HistorySteps().size(), steps + 1) << "the saved steps and the opening one";
        ExpectShows(ShownBy(again), m_shown[steps - 1], "the project opens on the step saved");
        // With seven steps, i runs from 6 down to 0 and the first undo leads from the opening step
        // to the step saved. The index is signed because the loop ends when it falls below 0. Each
        // undo is settled before the comparison, since a step may first have to be read from its
        // files.
        for (int i = static_cast<int>(steps) - 1; i >= 0; --i) {
            ASSERT_TRUE(again.Steps()->CanUndo()) << i;
            ASSERT_TRUE(again.Undo()) << i;
            m_services.Settle();
            EXPECT_EQ(again.Steps()->StepIndex(), i);
            ExpectShows(ShownBy(again), m_shown[static_cast<std::size_t>(i)], "step " + std::to_string(i));
        }
        EXPECT_FALSE(again.Steps()->CanUndo());
        // As many redos as undos lead back to the opening step, which proves that going back did
        // not cut off the steps after it.
        for (std::size_t i = 1; i <= steps; ++i) {
            ASSERT_TRUE(again.Redo()) << i;
            m_services.Settle();
        }
        ExpectShows(ShownBy(again), m_shown[steps - 1], "redone to the step saved");
    }

    // One entry for each step, indexed like the history of the editor that Edited() returns. A
    // test that adds steps has to extend it before it calls UndoesEveryStep.
    std::vector<Shown> m_shown;
};

// The files carry running numbers, not step indices: the opening and the gradient step get 1 and
// 2, the change of brightness at index 2 has no file, and the strokes at indices 3 and 4 get 3 and
// 4. The last two steps need none, as step 5 uses the project's own layers and step 6 shares them.
TEST_F(EditorProjectHistory, AReopenedProjectUndoesStepByStepToThePicturesBeforeTheSave) {
    const auto editor = Edited();
    ASSERT_EQ(editor->HistorySteps().size(), m_shown.size());
    ASSERT_TRUE(Save(*editor, "M42"));
    const fs::path folder = Folder(*editor);
    // Only what undo needs: the layers of the two tool steps that are not the picture saved, and each stroke's
    // rectangle; changes of looks keep their looks alone.
    EXPECT_EQ(HistoryFiles(folder),
              (std::set<std::string>{"1-picture.fits", "2-picture.fits", "3-before.fits", "3-after.fits",
                                     "4-before.fits", "4-after.fits"}));
    const ProjectData data = ProjectStore::Load(folder);
    // Checked before the entries are read by index below.
    ASSERT_EQ(data.StepData.size(), m_shown.size());
    EXPECT_EQ(data.StepData[5].Picture, "starless.fits") << "the step saved names the project's own layers";
    EXPECT_EQ(data.StepData[5].Stars, "stars.fits");
    EXPECT_TRUE(data.StepData[6].SameLayers);

    const auto again = Reopened(folder);
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        EXPECT_TRUE(again->Available(static_cast<int>(i))) << i;
    }
    UndoesEveryStep(*again, m_shown.size());
}

// Three sessions work on one folder. The second adds a step, so the layers in the project's own
// files are replaced and those of the earlier step must move into "history". The third goes back
// to the start, saves, and then takes another direction, after which the files of the abandoned
// steps have to disappear.
TEST_F(EditorProjectHistory, ASecondSaveKeepsTheFilesOfTheStepsItStillHasAndRemovesTheOthers) {
    const auto editor = Edited();
    ASSERT_TRUE(Save(*editor, "M42"));
    const fs::path folder = Folder(*editor);
    const auto first = HistoryFiles(folder);
    {
        // This editor is gone at the end of the block, so the third one has just the folder to go
        // by.
        const auto again = Reopened(folder);
        m_services.Settle();
        // A later step: the picture saved before becomes a past step's, kept under a new number.
        again->SetLayers(Scaled(*again->Pipeline().Layer(), 0.5f), again->Pipeline().Stars(), true, "this picture");
        again->Record("Picture: Sharpened", std::nullopt);
        m_shown.push_back(ShownBy(*again));
        ASSERT_TRUE(Save(*again));
    }
    std::set<std::string> second = first;
    // The layers saved before as starless.fits and stars.fits belong to a past step now. They take
    // the next running number, 5, and the files 1 to 4 stay.
    second.insert({"5-picture.fits", "5-stars.fits"});
    EXPECT_EQ(HistoryFiles(folder), second) << "the files kept before are not written again";
    // The opening step of the second session is a step of its own now.
    std::vector<Shown> shown = m_shown;
    // The second session's opening step repeats the picture saved before it, so that entry goes in
    // once more ahead of the new last one. The eight entries become nine, matching the nine saved
    // steps.
    m_shown.insert(m_shown.end() - 1, shown[shown.size() - 2]);
    const auto third = Reopened(folder);
    UndoesEveryStep(*third, m_shown.size());

    // Undone to the first step and saved: the steps undone can still be redone in this editor, so their files
    // stay; a later save that no longer reaches them leaves none of them behind.
    while (third->Undo()) {
        m_services.Settle();
    }
    ASSERT_TRUE(Save(*third));
    // The save lists steps up to the one the editor stands on, here just the first, although the
    // later ones can still be redone.
    EXPECT_EQ(ProjectStore::Load(folder).Steps.size(), 1u);
    ASSERT_TRUE(third->Redo());
    m_services.Settle();
    ExpectShows(ShownBy(*third), m_shown[1], "redone after the save");
    // A change after an undo cuts off everything beyond the step shown. From here on nothing can
    // reach the files of those steps.
    third->Look()->SetBrightness(0.5);
    EXPECT_EQ(third->Steps()->OpeningIndex(), 1)
        << "the opening step was undone and left behind: the step redone stands for it";
    ASSERT_TRUE(Save(*third));
    EXPECT_EQ(HistoryFiles(folder), (std::set<std::string>{"1-picture.fits", "2-picture.fits"}))
        << "the first step's layers, a past step's again, and the files this editor read its steps from; the "
           "steps beyond them are gone";
}

// Undo and Redo pressed while a past step of a reopened project is read back from its files: the step on screen
// stays until the read ends, and the editor then lands where the presses left it.

class EditorStepReads : public EditorProjectHistory, public ::testing::WithParamInterface<StepPresses> {
protected:
    // A reopened project on its last step in memory: the step before it is read from the project's files.
    std::unique_ptr<EditorViewModel> ReopenedAtFileStep() {
        const auto editor = Edited();
        // Not an ASSERT, because GoogleTest allows those only in functions that return void.
        EXPECT_TRUE(Save(*editor, "M42"));
        m_folder = Folder(*editor);
        auto again = Reopened(m_folder);
        m_services.Settle();
        // Undone over the steps whose layers the project's own files gave at its opening.
        m_fileStep = UndoUntilAStepIsRead(*again);
        // Returned without settling: the read has been asked for but has not ended, and the tests
        // make their moves in that gap.
        return again;
    }

    fs::path m_folder;
    // Index of the step being read, counted from 0. The status texts count from 1, hence the
    // m_fileStep + 1 in the tests.
    int m_fileStep = 0;
};

// Presses made during a read change the step aimed at, not the step shown. In each case 'u' stands
// for Undo and any other letter for Redo, and Landed counts back from the step being read. With
// m_fileStep at 3 and Landed at 1, the editor ends on index 2 and the status says step 3.
TEST_P(EditorStepReads, ThePicturesShownStayUntilTheReadEndsAndTheLastPressIsWhereItLands) {
    const StepPresses& c = GetParam();
    const auto again = ReopenedAtFileStep();
    const int shownStep = again->Steps()->StepIndex();
    ASSERT_NE(m_fileStep, shownStep) << "a step read from files is waited for";
    const Shown shown = ShownBy(*again);
    EXPECT_EQ(again->Status(), QStringLiteral("Reading step %1 back\u2026").arg(m_fileStep + 1));
    for (const char press : std::string_view(c.Presses)) {
        ASSERT_TRUE(press == 'u' ? again->Undo() : again->Redo()) << press;
    }
    EXPECT_EQ(again->Steps()->StepIndex(), shownStep) << "nothing is shown before the read ends";
    ExpectShows(ShownBy(*again), shown, "while reading");
    m_services.Settle();
    const int landed = m_fileStep - c.Landed;
    EXPECT_EQ(again->Steps()->StepIndex(), landed);
    // Once nothing is pending, the step aimed at and the step shown have to be the same again.
    EXPECT_EQ(again->AimedStep(), landed);
    ExpectShows(ShownBy(*again), m_shown[static_cast<std::size_t>(landed)], "landed");
    EXPECT_TRUE(again->Status().startsWith(QStringLiteral("At step %1: ").arg(landed + 1))) << again->Status().toStdString();
}

// GoogleTest appends these names to the test's own, so each must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Presses, EditorStepReads, ::testing::ValuesIn(StepPressCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// An edit overtakes the read: its result must not replace the picture that the user has changed in
// the meantime.
TEST_F(EditorStepReads, AnEditMadeWhileAStepIsReadKeepsThePictureShown) {
    const auto again = ReopenedAtFileStep();
    const int shownStep = again->Steps()->StepIndex();
    const std::size_t steps = again->HistorySteps().size();
    again->Look()->SetBrightness(0.45);
    m_services.Settle();
    EXPECT_EQ(again->Steps()->StepIndex(), shownStep + 1) << "the edit is a step after the one shown";
    // Steps 0 to shownStep and the edit are left; what could still be redone is cut off. With
    // shownStep at 4 that makes six.
    EXPECT_EQ(again->HistorySteps().size(), static_cast<std::size_t>(shownStep) + 2) << steps;
    EXPECT_EQ(again->AimedStep(), again->Steps()->StepIndex());
    EXPECT_DOUBLE_EQ(again->Look()->Brightness(), 0.45);
}

// A failed read has to put the aim back on the step shown; otherwise the next undo would count
// from a step that never appeared.
TEST_F(EditorStepReads, AStepWhoseFilesWentSaysSoAndKeepsThePictureShown) {
    const auto again = ReopenedAtFileStep();
    const int shownStep = again->Steps()->StepIndex();
    const Shown shown = ShownBy(*again);
    // The files went after the read was asked for and before it ran.
    for (const std::string& name : HistoryFiles(m_folder)) {
        fs::remove(m_folder / "history" / name);
    }
    m_services.Settle();
    EXPECT_EQ(again->Steps()->StepIndex(), shownStep);
    EXPECT_EQ(again->AimedStep(), shownStep);
    ExpectShows(ShownBy(*again), shown, "after the failed read");
    EXPECT_EQ(again->Status(), QStringLiteral("Could not read step %1 back: its files in the project are missing or "
                                              "damaged. The picture stays at step %2.")
                                   .arg(m_fileStep + 1)
                                   .arg(shownStep + 1));
    EXPECT_TRUE(again->StatusIsError());
}

// Looks and layers are compared exactly, and the base looks are included, so a reopened editor
// starts from the same values as the one that saved.
TEST_F(EditorProjects, LooksAndStarsComeBackAsSaved) {
    EditorSource source = SourceOf(GeneratedPicture(3, 32, 24), GeneratedPicture(3, 32, 24, 0.01f));
    const auto editor = Open(std::move(source));
    editor->Look()->SetBrightness(0.3);
    ASSERT_TRUE(Save(*editor, "Stars"));
    const auto again = Reopened(Folder(*editor));
    EXPECT_TRUE(again->HasStars());
    EXPECT_DOUBLE_EQ(again->Look()->Brightness(), 0.3);
    EXPECT_EQ(again->Looks(), editor->Looks());
    EXPECT_EQ(again->BaseLooks(), editor->BaseLooks());
    EXPECT_EQ(again->Pipeline().Layer()->Planes(), editor->Pipeline().Layer()->Planes());
    EXPECT_EQ(again->Pipeline().Stars()->Planes(), editor->Pipeline().Stars()->Planes());
}

TEST_F(EditorProjects, ACancelledSaveChangesNothing) {
    const auto editor = Picture();
    ASSERT_TRUE(Save(*editor, "Kept"));
    const fs::path folder = Folder(*editor);
    // The whole file as text, to be compared byte for byte. The step recorded next would change it
    // if the cancelled save got as far as writing it.
    const std::string before = [&] {
        std::ifstream in(folder / "project.json");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    editor->Record("Tool 1", std::nullopt);
    ASSERT_TRUE(editor->Saving()->HasUnsavedChanges());
    QSignalSpy saved(editor.get(), &EditorViewModel::ProjectSaved);
    ASSERT_TRUE(editor->SaveProjectAsync());
    // Called before any of the save's work has been settled. The project keeps its folder, the
    // change still counts as unsaved, and no half-written file is left.
    editor->Cancel();
    m_services.Settle();
    EXPECT_EQ(editor->Status(), "Cancelled.");
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(editor->Saving()->HasUnsavedChanges());
    EXPECT_EQ(Folder(*editor), folder);
    std::ifstream in(folder / "project.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), before);
    EXPECT_EQ(FilesOf(folder), (std::set<std::string>{"picture.fits", "preview.jpg", "project.json"}));
}

TEST_F(EditorProjects, ASaveWhileBusyDoesNothing) {
    const auto editor = Picture();
    // Work that does nothing but keep the editor busy until the next Settle. The lambda takes any
    // arguments and returns an empty step for the user interface.
    editor->RunAsync("Other", [](auto&&...) -> EditorViewModel::UiStep { return {}; });
    // The refusal comes at once as the return value; the save is not queued for later, as the
    // missing project after Settle shows.
    EXPECT_FALSE(editor->SaveProjectAsync());
    m_services.Settle();
    EXPECT_FALSE(editor->Saving()->HasProject());
}

// Three things decide: unsaved changes, work under way and whether the owner is closing. The
// question comes only when there are changes, the editor is idle and the close is the user's own.
// Running work gives "close" even though the recorded step is still unsaved.
TEST_F(EditorProjects, ClosingAsksOnlyAboutUnsavedChangesOfAnIdleEditor) {
    const auto editor = Picture();
    EXPECT_EQ(editor->ClosingDecision(false), "close");
    editor->Record("Tool 1", std::nullopt);
    EXPECT_EQ(editor->ClosingDecision(false), "ask");
    EXPECT_EQ(editor->ClosingDecision(true), "close") << "the owner's close asks nothing";
    editor->RunAsync("Other", [](auto&&...) -> EditorViewModel::UiStep { return {}; });
    EXPECT_EQ(editor->ClosingDecision(false), "close") << "a run under way";
    m_services.Settle();
    ASSERT_TRUE(Save(*editor));
    EXPECT_EQ(editor->ClosingDecision(false), "close");
}

TEST_F(EditorProjects, TheSkySolutionIsKeptOnlyForAPictureOfItsOwnSize) {
    // A solution of another size (the stack it came from was cropped or binned since) would place the saved
    // picture wrongly on the sky: it is dropped, not written.
    const struct {
        const char* Name;
        int SolvedWidth;
        int SolvedHeight;
        bool Kept;
    } cases[] = {{"Same size", 32, 24, true}, {"Other width", 64, 24, false}, {"Other height", 32, 48, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EditorSource source = SourceOf(GeneratedPicture(3, 32, 24));
        source.Plate = SolvedAtM31(c.SolvedWidth, c.SolvedHeight);
        const auto editor = Open(std::move(source));
        // The case's name serves as the project's name, which gives each round its own folder
        // under the shared root.
        ASSERT_TRUE(Save(*editor, c.Name));
        const FitsImage saved = FitsReader::ReadHeaderOnly(Folder(*editor) / "picture.fits");
        // These are FITS header keywords of a sky solution: the axis type and a term of the matrix
        // from pixels to sky. Both must be present together or not at all.
        EXPECT_EQ(saved.Header.contains("CTYPE1"), c.Kept);
        EXPECT_EQ(saved.Header.contains("CD1_1"), c.Kept);
        if (c.Kept) {
            EXPECT_NE(saved.Header.at("CTYPE1").find("RA---TAN"), std::string::npos);
            // Opened again, the project is on the sky at once.
            const EditorSource reopened = ProjectOpener::Open(Folder(*editor), m_root.Path().string());
            ASSERT_TRUE(reopened.Plate.has_value());
            EXPECT_TRUE(reopened.Plate->HasWcs());
            EXPECT_NEAR(reopened.Plate->RaDeg, 10.6847, 0.5);
        }
    }
}

// Quitting decides like closing with one difference: a project save under way gives "wait",
// whereas other running work still gives "close".
TEST_F(EditorProjects, QuittingWaitsForAProjectSaveAndAsksAsTheWindowDoes) {
    const auto editor = Picture();
    EXPECT_EQ(editor->QuitDecision(), "close");
    editor->Record("Tool 1", std::nullopt);
    EXPECT_EQ(editor->QuitDecision(), "ask");
    editor->RunAsync("Other", [](auto&&...) -> EditorViewModel::UiStep { return {}; });
    EXPECT_EQ(editor->QuitDecision(), "close") << "other work is cancelled";
    m_services.Settle();
    ASSERT_TRUE(editor->SaveProjectAsync("Quit"));
    EXPECT_EQ(editor->QuitDecision(), "wait") << "a project save is never cut short";
    m_services.Settle();
    EXPECT_TRUE(editor->Saving()->HasProject());
    EXPECT_EQ(editor->QuitDecision(), "close");
}

// A save that fails on the file system says so in the user's words: the project by its name, why, what to do; not
// the library's text nor the hidden folder's or a part file's path.
TEST_F(EditorProjects, AFailedSaveSaysWhyAndWhatToDo) {
    const fs::path root = m_root / "root";
    WriteText(root, "a file where the projects folder should be");
    EditorSource source = SourceOf(GeneratedPicture(3, 32, 24));
    EditorServices services = Services();
    // The services are filled in by hand because Open() would put the projects under m_root
    // itself.
    services.ProjectsRoot = root;
    const auto editor =
        std::make_unique<EditorViewModel>(EditorOpening::Prepare(std::move(source)), std::move(services));
    m_services.Settle();
    // True means only that the save was started. The failure shows up once the work has run, in
    // the status and in the project that is still absent.
    ASSERT_TRUE(editor->SaveProjectAsync("M31"));
    m_services.Settle();
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_EQ(editor->Status().toStdString(),
              "Could not save the project M31: a file stands where its folder should be. Move that file away, or choose "
              "another folder.");
    EXPECT_FALSE(editor->Saving()->HasProject());
}

// Damages a saved project piece by piece and opens it after each change. Stars of another size and
// a missing picture layer are refused, while a missing stars file is accepted and gives a picture
// without stars. The order matters: the wrong stars file has to be removed before the later checks
// can reach their own case.
TEST_F(EditorProjects, TheOpenerRefusesDamagedProjects) {
    const auto editor = Open(SourceOf(GeneratedPicture(3, 32, 24), GeneratedPicture(3, 32, 24, 0.01f)));
    ASSERT_TRUE(Save(*editor, "Damaged"));
    const fs::path folder = Folder(*editor);
    // A stars layer of another size.
    const fs::path other = m_root / "Other";
    {
        const auto small = Open(SourceOf(GeneratedPicture(3, 16, 12)));
        ASSERT_TRUE(Save(*small, "Other"));
    }
    // Replaces the 32 x 24 stars with a layer of 16 x 12. The file itself can be read, so the
    // refusal has to come from comparing the sizes.
    fs::copy_file(m_root / "Other" / "picture.fits", folder / "stars.fits", fs::copy_options::overwrite_existing);
    // The message is checked word for word, which EXPECT_THROW cannot do, hence the try block.
    // ADD_FAILURE covers the case that nothing is thrown.
    try {
        ProjectOpener::Open(folder, m_root.Path().string());
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The project's stars layer is not the picture's size. Its files are left as they "
                                   "are: open it again once they are whole, or remove the project in Projects.");
    }
    fs::remove(folder / "stars.fits");
    EXPECT_FALSE(ProjectOpener::Open(folder, "").Stars) << "a missing stars file is no error";
    fs::remove(folder / "starless.fits");
    try {
        ProjectOpener::Open(folder, "");
        ADD_FAILURE() << "opened";
    } catch (const ProjectFileMissing& error) {
        EXPECT_STREQ(error.what(), "The project has no starless.fits. Its files are left as they are: open it again "
                                   "once they are whole, or remove the project in Projects.");
    }
    // The same rule for a project with a single layer, whose file has the other name.
    fs::remove(other / "picture.fits");
    EXPECT_THROW(ProjectOpener::Open(other, ""), ProjectFileMissing);
}

} // namespace
} // namespace halvorn::app
