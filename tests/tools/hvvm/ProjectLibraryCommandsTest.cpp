#include "../BackgroundProcess.h"
#include "GeneratedPicture.h"
#include "HvvmOutput.h"
#include "support/Eventually.h"
#include "support/FileOpenWatch.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The picture's brightness as the project's description keeps it.
double BrightnessIn(const fs::path& folder) {
    std::ifstream description(folder / "project.json");
    return Json::parse(description).at("skyLook").at("brightness").get<double>();
}

// The saved projects in the main window's library, the rail's project menu, and a save that is killed: through
// hvvm as a user runs it, in a home of the test's own.
class ProjectLibraryCommands : public ::testing::Test {
protected:
    ProjectLibraryCommands() { WritePicture(m_folders.Root() / "stack.fits", 3, 80, 60, 0.1); }

    std::string File(const char* name) const { return (m_folders.Root() / name).string(); }
    fs::path Root() const { return m_home / "Documents" / "Veldrin"; }
    std::vector<Json> Hvvm(const std::vector<std::string>& arguments, int exitCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, exitCode) << result.Errors;
        m_errors = result.Errors;
        return JsonLines(result.Output);
    }
    // Saves the stack as a project; as a mosaic, its description says so.
    fs::path Save(const std::string& title, bool mosaic) {
        Hvvm({"editor", "open", File("stack.fits"), "--title", title, ";", "editor", "save-project"});
        const fs::path folder = Root() / title;
        if (mosaic) {
            Json description = Json::parse(std::ifstream(folder / "project.json"));
            description["kind"] = "mosaic";
            std::ofstream(folder / "project.json") << description.dump(2);
        }
        return folder;
    }

    UserFolders m_folders;
    TempDir m_home;
    ScopedVariable m_homeVariable{"HOME", m_home.Path().string()};
    std::string m_errors;
};

TEST_F(ProjectLibraryCommands, TheProjectsViewListsEveryProjectAndTheMosaicsViewTheMosaicOnes) {
    const auto none = Hvvm({"library", "projects", ";", "state"});
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(none[0]["HasNoLibraryProjects"].get<bool>());
    EXPECT_EQ(none[0]["ProjectsRoot"], Root().string());
    EXPECT_EQ(none[1]["ProjectsRoot"], Root().string());
    EXPECT_FALSE(none[1]["HasLibraryProjects"].get<bool>());

    Save("M31", false);
    const fs::path veil = Save("Veil", true);
    const auto lines = Hvvm({"library", "projects", ";", "library", "mosaics", ";", "state"});
    ASSERT_EQ(lines.size(), 3u);
    const Json& cards = lines[0]["LibraryProjects"];
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]["Name"], "Veil") << "newest saved first";
    EXPECT_TRUE(cards[0]["IsMosaic"].get<bool>());
    EXPECT_EQ(cards[0]["Badge"], "Mosaic");
    EXPECT_EQ(cards[0]["SizeText"], "1 MB \u00b7 1 panel") << "a mosaic keeps panels";
    EXPECT_EQ(cards[0]["Folder"], veil.string());
    EXPECT_EQ(cards[1]["Name"], "M31");
    EXPECT_TRUE(lines[0]["HasLibraryProjects"].get<bool>());
    ASSERT_EQ(lines[1]["MosaicProjects"].size(), 1u);
    EXPECT_EQ(lines[1]["MosaicProjects"][0]["Name"], "Veil");
    EXPECT_TRUE(lines[1]["HasMosaicProjects"].get<bool>());
    EXPECT_FALSE(lines[1]["HasNoMosaics"].get<bool>()) << "a mosaic project is a mosaic";
    EXPECT_TRUE(lines[2]["HasLibraryProjects"].get<bool>());
}

TEST_F(ProjectLibraryCommands, MenusStitchAMosaicProjectsPanelsAndShowFolders) {
    const fs::path m31 = Save("M31", false);
    const fs::path veil = Save("Veil", true);
    const auto lines =
        Hvvm({"library-menu", "projects", "0", ";", "library-menu", "projects", "1", ";", "project-menu",
              veil.string(), ";", "project-menu", m31.string(), ";", "library-run", "projects", "0", "Stitch again",
              ";", "library-run", "projects", "1", "Show folder", ";", "library-run", "projects", "root"});
    ASSERT_EQ(lines.size(), 7u);
    const Json stitch = {{"Title", "Stitch again"}, {"Hint", "the panels in the Mosaic Stitcher"}};
    EXPECT_EQ(lines[0]["Rows"], Json::array({{{"Title", "Open in the editor"}, {"Hint", ""}}, stitch,
                                             {{"Title", "Show folder"}, {"Hint", ""}}}));
    EXPECT_EQ(lines[1]["Rows"].size(), 2u) << "a picture has no panels to stitch";
    EXPECT_EQ(lines[2]["Heading"], "VEIL");
    EXPECT_EQ(lines[2]["Entries"][1]["Text"], "Stitch again\u2026");
    EXPECT_EQ(lines[2]["Entries"].back()["Text"], "All projects\u2026");
    EXPECT_EQ(lines[2]["Entries"].back()["Hint"], "previews, sizes and folders");
    EXPECT_EQ(lines[3]["Heading"], "M31");
    EXPECT_EQ(lines[3]["Entries"].size(), 3u);
    EXPECT_EQ(lines[4]["Opened"]["Window"], "mosaic");
    EXPECT_EQ(lines[4]["Opened"]["Files"], Json::array({(veil / "inputs" / "stack.fits").string()}));
    EXPECT_TRUE(lines[4]["Opened"]["Recipe"].is_null()) << "not stitched at once";
    EXPECT_EQ(lines[5]["Opened"]["Window"], "folder");
    EXPECT_EQ(lines[5]["Opened"]["Url"], "file://" + m31.string());
    EXPECT_EQ(lines[6]["Opened"]["Folder"], Root().string());

    // A card's click opens the project in the editor.
    const auto opened = Hvvm({"library-run", "projects", "1", "click", ";", "library-run", "projects", "1", "click"});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0]["Opened"]["Window"], "editor");
    EXPECT_FALSE(opened[0]["IsError"].get<bool>());
    EXPECT_EQ(opened[1]["Status"], "The editor is open: close it to open another picture.");
    EXPECT_TRUE(opened[1]["IsError"].get<bool>());
    Hvvm({"project-menu", (Root() / "none").string()}, 1);
    EXPECT_NE(m_errors.find("no project is kept in"), std::string::npos);
}

TEST_F(ProjectLibraryCommands, ASaveKilledWhileWritingLeavesTheProjectOpenable) {
    // A picture big enough that its save takes a while; the program is killed once the save has begun, and
    // wherever it stopped the folder still holds a project that opens.
    WritePicture(m_folders.Root() / "big.fits", 3, 3000, 2000, 0.1);
    // A step whose layers the project keeps beside its picture, for the reopened project to go back to.
    Hvvm({"editor", "open", File("big.fits"), "--title", "Big", ";", "editor", "orient", "1", ";", "editor",
          "save-project"});
    const fs::path folder = Root() / "Big";
    ASSERT_TRUE(fs::exists(folder / "project.json"));
    const double saved = BrightnessIn(folder);
    ASSERT_NE(saved, 0.3);
    {
        FileOpenWatch opens(folder);
        BackgroundProcess run(HVVM_PATH, {"editor", "open-project", folder.string(), ";", "editor", "set",
                                          "Brightness", "0.3", ";", "editor", "save-project"});
        ASSERT_TRUE(run.ReadLine(std::chrono::seconds(120)).has_value()) << "the project opened";
        ASSERT_TRUE(run.ReadLine(std::chrono::seconds(60)).has_value()) << "the change was made";
        // The kill lands while the save writes: once one of its part files is opened (an event the kernel keeps,
        // so that a save quicker than a look at the folder is not missed).
        ASSERT_TRUE(Eventually([&] {
            const std::set<std::string> opened = opens.Opened();
            return std::any_of(opened.begin(), opened.end(),
                               [](const std::string& name) { return name.ends_with(".part"); });
        })) << "the save never began writing";
        run.Signal(SIGKILL);
        ASSERT_TRUE(run.Wait(std::chrono::seconds(30)).has_value());
    }
    // The project is the one saved before, or the new one whole: its description reads back either way, and every
    // step it names can be gone back to, down to the picture first opened.
    const auto reopened = Hvvm({"editor", "open-project", folder.string(), ";", "library", "projects", ";", "editor",
                                "goto", "0"});
    ASSERT_EQ(reopened.size(), 3u);
    EXPECT_EQ(reopened[0]["ImageWidth"], 2000);
    EXPECT_EQ(reopened[1]["LibraryProjects"].size(), 1u);
    for (const Json& row : reopened[0]["History"]) {
        EXPECT_TRUE(row["Restorable"].get<bool>()) << row.dump();
    }
    EXPECT_TRUE(reopened[2]["Moved"].get<bool>());
    EXPECT_EQ(reopened[2]["ImageWidth"], 3000);
    const double brightness = BrightnessIn(folder);
    EXPECT_TRUE(brightness == saved || brightness == 0.3) << brightness;
    // The next save goes through and leaves no piece of the killed one behind.
    Hvvm({"editor", "open-project", folder.string(), ";", "editor", "set", "Brightness", "0.2", ";", "editor",
          "save-project"});
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

} // namespace
} // namespace halvorn::testing
