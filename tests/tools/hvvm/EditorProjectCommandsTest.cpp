#include "GeneratedPicture.h"
#include "HvvmOutput.h"
#include "pictures/FitsReader.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Projects through hvvm as the editor saves and opens them, read back by hvtool; the projects root is the
// documents folder of a home of the test's own.
class EditorProjectCommands : public ::testing::Test {
protected:
    EditorProjectCommands() {
        WritePicture(m_folders.Root() / "stack.fits", 3, 80, 60, 0.1);
        WritePicture(m_folders.Root() / "stars.fits", 3, 80, 60, 0.01);
    }

    std::string File(const char* name) const { return (m_folders.Root() / name).string(); }
    fs::path Root() const { return m_home / "Documents" / "Veldrin"; }

    std::vector<Json> Hvvm(const std::vector<std::string>& arguments, int exitCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, exitCode) << result.Errors;
        m_errors = result.Errors;
        return JsonLines(result.Output);
    }
    Json Hvtool(const std::vector<std::string>& arguments) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        return result.ExitCode == 0 ? Json::parse(result.Output) : Json();
    }

    UserFolders m_folders;
    TempDir m_home;
    ScopedVariable m_homeVariable{"HOME", m_home.Path().string()};
    std::string m_errors;
};

TEST_F(EditorProjectCommands, ASavedProjectOpensAgainAsItWasSaved) {
    const auto saved = Hvvm({"editor", "open", File("stack.fits"), "--stars", File("stars.fits"), "--title",
                             "M31: Ha/OIII", ";", "editor", "set", "Brightness", "0.3", ";", "editor", "closing", ";",
                             "editor", "save-project", ";", "editor", "closing"});
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0]["SaveProjectText"], "Save as project\u2026");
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
    for (const char* file : {"starless.fits", "stars.fits", "preview.jpg", "project.json", "inputs/stack.fits"}) {
        EXPECT_TRUE(fs::exists(folder / file)) << file;
    }
    EXPECT_FALSE(fs::exists(folder / "picture.fits"));
    const Json shown = Hvtool({"project", "show", folder.string()});
    EXPECT_EQ(shown["Name"], "M31_ Ha_OIII");
    EXPECT_EQ(shown["SkyLook"]["Brightness"], 0.3);
    EXPECT_EQ(shown["Steps"].size(), 2u);
    EXPECT_EQ(shown["Inputs"], Json::array({"inputs/stack.fits"}));
    const Json list = Hvtool({"project", "list"});
    EXPECT_EQ(list["Root"], Root().string());
    ASSERT_EQ(list["Projects"].size(), 1u);
    EXPECT_EQ(list["Projects"][0]["Preview"], (folder / "preview.jpg").string());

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

TEST_F(EditorProjectCommands, DamagedProjectsAreRefusedWithTheirReason) {
    const fs::path folder = Root() / "Broken";
    fs::create_directories(folder);
    WriteBytes(folder / "project.json", R"({"format": "veldrin-project"})");
    Hvvm({"editor", "open-project", folder.string()}, 1);
    // The reason and what to do about it.
    EXPECT_EQ(m_errors, "Could not open the project: The project has no picture.fits. Its files are left as they are: "
                        "open it again once they are whole, or remove the project in Projects.\n");
    Hvvm({"editor", "open-project", (Root() / "None").string()}, 1);
    EXPECT_EQ(m_errors.rfind("Could not open the project: Could not find the file", 0), 0u) << m_errors;
}

TEST_F(EditorProjectCommands, TheDialogShowsWhereANewProjectGoes) {
    fs::create_directories(Root() / "M31");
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
    const auto opened = Hvvm({"projects-open", "0"});
    EXPECT_EQ(opened[0]["StatusText"], "Opened M31 in the editor.");
}

} // namespace
} // namespace halvorn::testing
