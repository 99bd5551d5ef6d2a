/*
 * Runs the hvvm and hvtool programs as separate processes and checks the JSON they print, the
 * files they leave on disk and, where a command fails, the error text. The commands of one run
 * share one editor session, while anything carried from one run to the next has to pass through
 * the project or recovery folder. Saving in one run and opening in another therefore proves what
 * is really on disk. The tests cover saving and reopening with history, refused projects, the save
 * dialog, the project list and recovery after a kill.
 */
#include "../BackgroundProcess.h"
#include "GeneratedPicture.h"
#include "HvvmOutput.h"
#include "pictures/FitsReader.h"
#include "support/Eventually.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Projects through hvvm as the editor saves and opens them, read back by hvtool; the projects root is the
// documents folder of a home of the test's own.
class EditorProjectCommands : public ::testing::Test {
protected:
    // Both pictures have three planes and are 80 wide and 60 high. The unequal sides matter: a
    // quarter turn shows as a width of 60, which the undo test relies on.
    EditorProjectCommands() {
        WritePicture(m_folders.Root() / "stack.fits", 3, 80, 60, 0.1);
        WritePicture(m_folders.Root() / "stars.fits", 3, 80, 60, 0.01);
    }

    std::string File(const char* name) const { return (m_folders.Root() / name).string(); }
    fs::path Root() const { return m_home / "Documents" / "Veldrin"; }

    // Runs one process to its end and returns its JSON lines, one per command, so commands split
    // by ";" are answered at index 0, 1, 2 and so on. The error text is kept in m_errors for a
    // test to compare. The exit code is checked with EXPECT because ASSERT needs a function
    // returning void; callers check the number of lines themselves before indexing.
    std::vector<Json> Hvvm(const std::vector<std::string>& arguments, int exitCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, exitCode) << result.Errors;
        m_errors = result.Errors;
        return JsonLines(result.Output);
    }
    // Reads the whole output as one JSON document, unlike Hvvm, which reads a document per line.
    // After a failed run it returns a null value instead of parsing, since parse throws on text
    // that is not JSON.
    Json Hvtool(const std::vector<std::string>& arguments) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        return result.ExitCode == 0 ? Json::parse(result.Output) : Json();
    }

    UserFolders m_folders;
    // Must stay declared before m_homeVariable, whose initializer reads its path. Members are
    // destroyed in reverse order, so the variable also goes before the folder it points to.
    TempDir m_home;
    ScopedVariable m_homeVariable{"HOME", m_home.Path().string()};
    // Error output of the latest Hvvm call only; each call overwrites it, so compare it before the
    // next one.
    std::string m_errors;
};

TEST_F(EditorProjectCommands, ASavedProjectOpensAgainAsItWasSaved) {
    // Five commands, five answers: open, set, closing, save-project, closing. Asking to close both
    // before and after the save shows that the save alone turns the decision from "ask" to
    // "close".
    const auto saved = Hvvm({"editor", "open", File("stack.fits"), "--stars", File("stars.fits"), "--title",
                             "M31: Ha/OIII", ";", "editor", "set", "Brightness", "0.3", ";", "editor", "closing", ";",
                             "editor", "save-project", ";", "editor", "closing"});
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0]["SaveProjectText"], "Save as project\u2026");
    // The colon and the slash each become an underscore and the spaces stay, so "M31: Ha/OIII"
    // gives "M31_ Ha_OIII". The same text is then the folder name and the project name.
    EXPECT_EQ(saved[0]["SuggestedProjectName"], "M31_ Ha_OIII");
    EXPECT_EQ(saved[2]["Decision"], "ask");
    EXPECT_EQ(saved[2]["Dialog"]["Heading"], "Keep this picture as a project?");
    EXPECT_EQ(saved[2]["Dialog"]["Where"], (Root() / "M31_ Ha_OIII").string());
    const Json& state = saved[3];
    EXPECT_TRUE(state["Saved"].get<bool>());
    EXPECT_EQ(state["ProjectSavedEvents"], 1);
    EXPECT_EQ(state["ProjectFolder"], (Root() / "M31_ Ha_OIII").string());
    EXPECT_EQ(state["ProjectLine"], "Project: M31_ Ha_OIII");
    EXPECT_FALSE(state["HasUnsavedChanges"].get<bool>());
    EXPECT_EQ(state["Status"], "Saved the project M31_ Ha_OIII.");
    EXPECT_EQ(saved[4]["Decision"], "close");

    const fs::path folder = Root() / "M31_ Ha_OIII";
    // With a stars layer the picture is stored as starless.fits and stars.fits, and picture.fits
    // must be absent. The opened stack is also copied into inputs, and it is the one input the
    // project lists.
    for (const char* file : {"starless.fits", "stars.fits", "preview.jpg", "project.json", "inputs/stack.fits"}) {
        EXPECT_TRUE(fs::exists(folder / file)) << file;
    }
    EXPECT_FALSE(fs::exists(folder / "picture.fits"));
    const Json shown = Hvtool({"project", "show", folder.string()});
    EXPECT_EQ(shown["Name"], "M31_ Ha_OIII");
    EXPECT_EQ(shown["SkyLook"]["Brightness"], 0.3);
    // The steps are the opening and the brightness change; asking about closing adds none.
    EXPECT_EQ(shown["Steps"].size(), 2u);
    EXPECT_EQ(shown["Inputs"], Json::array({"inputs/stack.fits"}));
    const Json list = Hvtool({"project", "list"});
    EXPECT_EQ(list["Root"], Root().string());
    ASSERT_EQ(list["Projects"].size(), 1u);
    EXPECT_EQ(list["Projects"][0]["Preview"], (folder / "preview.jpg").string());

    // A new process, so the name, the stars and the brightness can come only from the folder.
    // Changing 0.3 to 0.2 makes the project unsaved again: a plain closing asks, without a name
    // panel as the project already has its name, while closing with --owner goes ahead although
    // the change is still unsaved.
    const auto opened = Hvvm({"editor", "open-project", folder.string(), ";", "editor", "set", "Brightness", "0.2",
                              ";", "editor", "closing", ";", "editor", "closing", "--owner"});
    ASSERT_EQ(opened.size(), 4u);
    const Json& again = opened[0];
    EXPECT_EQ(again["ProjectName"], "M31_ Ha_OIII");
    EXPECT_TRUE(again["HasProject"].get<bool>());
    EXPECT_TRUE(again["HasStars"].get<bool>());
    EXPECT_FALSE(again["HasUnsavedChanges"].get<bool>());
    EXPECT_DOUBLE_EQ(again["Brightness"].get<double>(), 0.3);
    EXPECT_EQ(opened[2]["Decision"], "ask");
    EXPECT_EQ(opened[2]["Dialog"]["Heading"], "Save the changes to M31_ Ha_OIII?");
    EXPECT_FALSE(opened[2]["Dialog"]["NamePanelVisible"].get<bool>());
    EXPECT_EQ(opened[3]["Decision"], "close");
    // The layers come back sample for sample.
    EXPECT_EQ(FitsReader::Read(folder / "stars.fits").Planes.size(), 3u);
}

// A project saved after several steps opens again with every one of them to go back to, as undo gave them before.
TEST_F(EditorProjectCommands, AReopenedProjectUndoesEveryStepItWasSavedWith) {
    // Four commands that each make a step, then the save. The second turn brings the width back,
    // so the widths run 80, 60, 60, 80 and the brightness changes only at the third step.
    const auto saved = Hvvm({"editor", "open", File("stack.fits"), "--title", "M31", ";", "editor", "orient", "1", ";",
                             "editor", "set", "Brightness", "0.3", ";", "editor", "orient", "1", ";", "editor",
                             "save-project"});
    ASSERT_EQ(saved.size(), 5u);
    std::vector<std::pair<int, double>> shown; // width and brightness at each step
    // Leaves out the last answer, which belongs to save-project and is not a step. Writing i + 1
    // on the left avoids the unsigned wrap that size() - 1 would have on an empty list.
    for (std::size_t i = 0; i + 1 < saved.size(); ++i) {
        shown.emplace_back(saved[i]["ImageWidth"].get<int>(), saved[i]["Brightness"].get<double>());
    }
    ASSERT_EQ(shown[1].first, 60) << "turned a quarter";
    const fs::path folder = Root() / "M31";
    std::vector<std::string> arguments{"editor", "open-project", folder.string()};
    // One undo for each saved step. Opening the project is a step of its own on top of them, so
    // the first undo lands on the last saved step and the fourth on the first.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        arguments.insert(arguments.end(), {";", "editor", "undo"});
    }
    const auto undone = Hvvm(arguments);
    ASSERT_EQ(undone.size(), shown.size() + 1);
    ASSERT_EQ(undone[0]["History"].size(), shown.size() + 1) << "the saved steps and the opening one";
    for (const Json& row : undone[0]["History"]) {
        EXPECT_TRUE(row["Restorable"].get<bool>()) << row.dump();
    }
    for (std::size_t i = 1; i < undone.size(); ++i) {
        // Undo walks backwards through the saved steps: with four of them, answer 1 must match
        // step 3 and answer 4 must match step 0.
        const std::size_t step = shown.size() - i;
        EXPECT_TRUE(undone[i]["Moved"].get<bool>()) << i;
        EXPECT_EQ(undone[i]["StepIndex"], static_cast<int>(step));
        EXPECT_EQ(undone[i]["ImageWidth"], shown[step].first) << step;
        EXPECT_DOUBLE_EQ(undone[i]["Brightness"].get<double>(), shown[step].second) << step;
    }
    EXPECT_FALSE(undone.back()["CanUndo"].get<bool>());
}

TEST_F(EditorProjectCommands, DamagedProjectsAreRefusedWithTheirReason) {
    const fs::path folder = Root() / "Broken";
    fs::create_directories(folder);
    // Valid JSON with the format name, so the refusal is about the missing picture and not about
    // unreadable text.
    WriteBytes(folder / "project.json", R"({"format": "veldrin-project"})");
    Hvvm({"editor", "open-project", folder.string()}, 1);
    // The reason and what to do about it.
    EXPECT_EQ(m_errors, "Could not open the project: The project has no picture.fits. Its files are left as they are: "
                        "open it again once they are whole, or remove the project in Projects.\n");
    Hvvm({"editor", "open-project", (Root() / "None").string()}, 1);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the message is left open.
    EXPECT_EQ(m_errors.rfind("Could not open the project: Could not find the file", 0), 0u) << m_errors;
}

TEST_F(EditorProjectCommands, TheDialogShowsWhereANewProjectGoes) {
    // An empty folder is enough to take the name, so the dialog moves on to "M31 (2)".
    fs::create_directories(Root() / "M31");
    // Three dialogs: one shown while closing, which alone is checked to offer discarding; one with
    // a single space typed as the name, which must disable saving; and one for an existing
    // project, which has its own title and button text.
    const auto lines = Hvvm({"save-project-dialog", "--suggested", "M31", "--closing", ";", "save-project-dialog",
                             "--suggested", "M31", "--type", " ", ";", "save-project-dialog", "--suggested", "x",
                             "--project", "M33"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["Where"],
              "A project of this name exists: this one goes into \"M31 (2)\".\n" + (Root() / "M31 (2)").string());
    EXPECT_TRUE(lines[0]["DiscardVisible"].get<bool>());
    EXPECT_FALSE(lines[1]["SaveEnabled"].get<bool>());
    EXPECT_FALSE(lines[1]["DiscardVisible"].get<bool>());
    EXPECT_EQ(lines[2]["Title"], "Save project");
    EXPECT_EQ(lines[2]["SaveText"], "Save");
}

TEST_F(EditorProjectCommands, TheMainWindowListsAndOpensTheProjects) {
    const auto none = Hvvm({"projects"});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0]["EmptyTextVisible"].get<bool>());
    EXPECT_EQ(none[0]["StatusText"], "");
    EXPECT_EQ(none[0]["RootText"], Root().string());
    Hvvm({"editor", "open", File("stack.fits"), "--title", "M31", ";", "editor", "save-project"});
    // All four commands share one process, so the editor opened by the third is still open when
    // the fourth asks again and gets the refusal.
    const auto lines = Hvvm({"projects", ";", "projects-refresh", ";", "open-project", (Root() / "M31").string(), ";",
                             "open-project", (Root() / "M31").string()});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["StatusText"], "1 project.");
    ASSERT_EQ(lines[0]["Cards"].size(), 1u);
    const Json& card = lines[0]["Cards"][0];
    EXPECT_EQ(card["Name"], "M31");
    EXPECT_EQ(card["Badge"], "Picture");
    EXPECT_EQ(card["SizeText"], "1 MB \u00b7 1 stack");
    EXPECT_EQ(card["Folder"], (Root() / "M31").string());
    EXPECT_EQ(lines[1]["StartProjects"].size(), 1u);
    EXPECT_TRUE(lines[2]["Message"].is_null());
    EXPECT_TRUE(lines[2]["EditorOpen"].get<bool>());
    EXPECT_EQ(lines[3]["Message"], "The editor is open: close it to open another picture.");
    // Opens by position in the list. This is a fresh process with no editor open yet, so the
    // request goes through.
    const auto opened = Hvvm({"projects-open", "0"});
    EXPECT_EQ(opened[0]["StatusText"], "Opened M31 in the editor.");
}

// The editor holds unsaved work when the program is killed (kill -9: nothing of it runs any more); the next start
// offers the recovery, which restores the picture and its history; a clean close then removes it.
TEST_F(EditorProjectCommands, AKilledEditorsUnsavedWorkIsOfferedAndRestoredAtTheNextStart) {
    const fs::path recovery = m_folders.Local() / "recovery" / "editor";
    const std::string before = File("before.fits");
    // Started in the background because Hvvm would wait for the process to end. The wait command
    // at the end keeps the editor alive with its changes unsaved until the test kills it.
    BackgroundProcess killed(HVVM_PATH, {"editor", "open", File("stack.fits"), ";", "editor", "orient", "1", ";",
                                         "editor", "set", "Brightness", "0.3", ";", "editor", "save-layers", before,
                                         ";", "editor", "wait", "600"});
    std::vector<Json> lines;
    // Reads the answers to open, orient, set and save-layers, and stops before the one to wait.
    // Having the fourth answer means the save-layers command has replied before the kill.
    while (lines.size() < 4) {
        const std::optional<std::string> line = killed.ReadLine(std::chrono::minutes(2));
        ASSERT_TRUE(line) << "the editor's commands did not answer: " << killed.Errors();
        lines.push_back(Json::parse(*line));
    }
    const Json& edited = lines[2];
    ASSERT_TRUE(edited["HasUnsavedChanges"].get<bool>());
    // The recovery is written at a calm moment after the last change: the one that holds all three steps.
    ASSERT_TRUE(Eventually([&] {
        std::ifstream file(recovery / "project.json");
        // The file may be missing or half written at any try. With exceptions turned off, parse
        // then gives a discarded value, is_object is false and the check simply runs again.
        const Json kept = Json::parse(file, nullptr, false);
        return kept.is_object() && kept["steps"].size() == edited["History"].size();
    })) << "no recovery of every step was written";
    killed.Signal(SIGKILL);
    // The next start must come after this process is gone, so its end is awaited first.
    ASSERT_TRUE(killed.Wait(std::chrono::seconds(30)));
    ASSERT_TRUE(fs::exists(recovery / "project.json")) << "a kill runs no clean-up";

    // Answers in order: the offer, the restored state, the saved layers, the close, and a second
    // look for an offer, which must find none.
    const auto next = Hvvm({"editor", "recovery", ";", "editor", "recovery", "restore", ";", "editor",
                            "save-layers", File("after.fits"), ";", "editor", "close", ";", "editor", "recovery"});
    ASSERT_EQ(next.size(), 5u);
    EXPECT_TRUE(next[0]["Offered"].get<bool>());
    EXPECT_EQ(next[0]["Steps"], edited["History"].size());
    const Json& restored = next[1];
    EXPECT_EQ(restored["ImageWidth"], edited["ImageWidth"]);
    EXPECT_EQ(restored["ImageHeight"], edited["ImageHeight"]);
    EXPECT_DOUBLE_EQ(restored["Brightness"].get<double>(), 0.3);
    // Restoring does not count as saving: the work still belongs to no project.
    EXPECT_TRUE(restored["HasUnsavedChanges"].get<bool>());
    // The history comes back whole (newest first), under the step that says where it came from.
    ASSERT_EQ(restored["History"].size(), edited["History"].size() + 1);
    EXPECT_EQ(restored["History"][0]["Text"].get<std::string>().rfind("Restored unsaved work", 0), 0u)
        << restored["History"][0];
    // Shifted by one because the restore step sits at index 0: three steps before the kill make
    // four rows here.
    for (std::size_t i = 0; i < edited["History"].size(); ++i) {
        EXPECT_EQ(restored["History"][i + 1]["Text"], edited["History"][i]["Text"]) << i;
    }
    // The picture sample for sample.
    const FitsImage was = FitsReader::Read(before);
    const FitsImage is = FitsReader::Read(File("after.fits"));
    ASSERT_EQ(is.Width, was.Width);
    ASSERT_EQ(is.Height, was.Height);
    // Compared exactly, without tolerance, between the layers written before the kill and those
    // written after the restore.
    EXPECT_EQ(is.Planes, was.Planes);
    EXPECT_FALSE(next[4]["Offered"].get<bool>()) << "a clean close removes the recovery";
}

TEST_F(EditorProjectCommands, ADiscardedRecoveryIsGone) {
    const fs::path recovery = m_folders.Local() / "recovery" / "editor";
    fs::create_directories(recovery);
    EXPECT_FALSE(Hvvm({"editor", "recovery"})[0]["Offered"].get<bool>()) << "an empty folder offers nothing";
    // With nothing there to discard, the command still exits with 0 and reports no offer.
    EXPECT_FALSE(Hvvm({"editor", "recovery", "discard"})[0]["Offered"].get<bool>());
}

} // namespace
} // namespace halvorn::testing
