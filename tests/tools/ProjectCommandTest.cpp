/*
 * Checks hvtool's project commands against small project folders written into a temporary root:
 * listing and showing projects, refusing folders that hold none, and making folder names.
 * WriteText lays out the files, Hvtool runs a command that should succeed and parses its output,
 * and refusals go through RunProcess for their exact error text. Paths in the expected values are
 * built from the root, since it differs from run to run.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using Json = nlohmann::ordered_json;

// The stream is a temporary, so the file is flushed and closed before the function returns and the
// hvtool process started next sees it whole.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

Json Hvtool(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return result.ExitCode == 0 ? Json::parse(result.Output) : Json();
}

// The odd values are deliberate test input: style 2.9 must come out as 2, mode "mtf" as "Mtf",
// "created" is absent, and the second input points outside the project folder.
constexpr const char* Described = R"({"format": "veldrin-project", "name": "M31", "kind": "mosaic",
  "title": "Stack · M31", "saved": "2027-01-15T08:00:00.0000000Z", "skyNoise": null, "hasStars": true,
  "skyLook": {"brightness": 0.3, "mode": "mtf"}, "steps": ["Opened · M31", "Brightness 0.30"],
  "frame": {"on": true, "style": 2.9, "title": "M 31"}, "inputs": ["inputs/a.fits", "../b.fits"]})";

TEST(ProjectCommand, ListsAndShowsProjectsOfARoot) {
    const TempDir root;
    WriteText(root / "M31" / "project.json", Described);
    WriteText(root / "M31" / "inputs" / "a.fits", "a");
    WriteText(root / "b.fits", "b");
    // A project.json that holds an array. The listing passes over it instead of failing, hence one
    // project below.
    WriteText(root / "Bad" / "project.json", "[]");
    const Json list = Hvtool({"project", "list", "--root", root.Path().string()});
    EXPECT_EQ(list["Root"], root.Path().string());
    ASSERT_EQ(list["Projects"].size(), 1u);
    const Json& project = list["Projects"][0];
    EXPECT_EQ(project["Folder"], (root / "M31").string());
    EXPECT_EQ(project["Kind"], "mosaic");
    EXPECT_TRUE(project["Preview"].is_null());
    EXPECT_EQ(project["PictureFile"], "starless.fits");
    // "../b.fits" exists, yet it lies outside the project's folder and is left out here; the
    // Inputs list further down still names both.
    EXPECT_EQ(project["InputPaths"], Json::array({(root / "M31" / "inputs" / "a.fits").string()}));

    const Json shown = Hvtool({"project", "show", (root / "M31").string()});
    EXPECT_EQ(shown["Name"], "M31");
    // With no "created" in the file the date shows as the first day of year 1.
    EXPECT_EQ(shown["Created"], "0001-01-01T00:00:00.0000000");
    EXPECT_TRUE(shown["SkyNoise"].is_null());
    EXPECT_EQ(shown["SkyLook"]["Mode"], "Mtf") << "looks as hvtool look prints them";
    EXPECT_EQ(shown["SkyLook"]["Brightness"], 0.3);
    // The ordered JSON type compares keys in their order too, so this also fixes the order in
    // which the fields are printed.
    EXPECT_EQ(shown["Frame"], Json({{"On", true}, {"Style", 2}, {"Title", "M 31"}, {"Subtitle", ""}}));
    EXPECT_EQ(shown["Inputs"].size(), 2u);
    EXPECT_EQ(shown["InputPaths"].size(), 1u);
}

TEST(ProjectCommand, RefusesFoldersThatAreNoProject) {
    const TempDir root;
    WriteText(root / "Mosaic" / "project.json", R"({"format": "veldrin-mosaic"})");
    WriteText(root / "Array" / "project.json", "[1]");
    const struct {
        std::string Folder;
        std::string Message;
    } cases[] = {
        {(root / "Mosaic").string(), "project.json is not a Veldrin project.\n"},
        {(root / "Array").string(), "project.json is not a project.\n"},
        {(root / "None").string(), "Could not find the file " + (root / "None" / "project.json").string() + ".\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, {"project", "show", c.Folder});
        EXPECT_EQ(result.ExitCode, 1) << c.Folder;
        EXPECT_EQ(result.Errors, c.Message);
    }
}

TEST(ProjectCommand, NamesFoldersAsTheEditorWould) {
    const TempDir root;
    // Takes the name that the new-folder call below would choose, which forces the " (2)" ending.
    fs::create_directories(root / "M31_ Ha_OIII");
    // Colon and slash become underscores and outer spaces go; "..." has nothing left once its dots
    // are stripped and falls back to "Project"; ".hidden." loses the dots at both ends.
    EXPECT_EQ(Hvtool({"project", "safe-name", " M31: Ha/OIII ", "...", ".hidden."})["Names"],
              Json::array({"M31_ Ha_OIII", "Project", "hidden"}));
    EXPECT_EQ(Hvtool({"project", "new-folder", "M31: Ha/OIII", "--root", root.Path().string()})["Folder"],
              (root / "M31_ Ha_OIII (2)").string());
    EXPECT_FALSE(fs::exists(root / "M31_ Ha_OIII (2)")) << "nothing is created";
}

} // namespace
} // namespace halvorn
