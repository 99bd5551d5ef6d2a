#include "HvvmOutput.h"
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

void WritePlanes(const fs::path& path, int planes, int width, int height, float level,
                 const FitsWriter::Cards& cards = {}) {
    std::vector<std::vector<float>> data(planes, std::vector<float>(width * height, level));
    for (auto& plane : data) {
        plane[width * (height / 2) + width / 2] = 10 * level;
    }
    const std::vector<std::span<const float>> views(data.begin(), data.end());
    FitsWriter::WritePlanes(path, views, width, height, &cards);
}

class EditCommands : public ::testing::Test {
protected:
    std::vector<Json> Run(const std::vector<std::string>& arguments, int exitCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, exitCode) << result.Errors;
        return JsonLines(result.Output);
    }
    std::string File(const char* name) const { return (m_folders.Root() / name).string(); }

    UserFolders m_folders;
};

TEST_F(EditCommands, EditWithNothingOnScreenIsRefused) {
    const auto lines = Run({"state", ";", "edit"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["CanEdit"], false);
    EXPECT_EQ(lines[0]["ShowMosaicAndOpenWith"], true);
    EXPECT_TRUE(lines[0]["TemporaryDirectory"].get<std::string>().ends_with("/Veldrin"));
    EXPECT_EQ(lines[1]["CanEdit"], false);
    EXPECT_EQ(lines[1]["Status"], "Show a stack or a color picture to edit it.");
    EXPECT_EQ(lines[1]["IsError"], true);
    EXPECT_EQ(lines[1]["EditorOpen"], false);
    EXPECT_TRUE(lines[1]["Editor"].is_null());
}

TEST_F(EditCommands, ATiffGivenToOpenGoesToTheEditorWithItsStarsAndEditRaisesIt) {
    // A starless picture and its stars as 32-bit float TIFF files, as the editor saves its layers.
    WritePlanes(File("picture.fits"), 3, 40, 30, 0.1f);
    WritePlanes(File("stars.fits"), 3, 40, 30, 0.01f);
    Run({"editor", "open", File("picture.fits"), "--stars", File("stars.fits"), ";", "editor", "save-layers",
         File("m94_starless.tif")});
    ASSERT_TRUE(fs::exists(File("m94_stars.tif")));

    const auto lines = Run({"open", File("m94_starless.tif"), ";", "edit", ";", "open", File("m94_stars.tif")});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["EditorOpen"], true);
    EXPECT_EQ(lines[0]["Status"], "Editing m94_starless.");
    EXPECT_EQ(lines[0]["IsError"], false);
    const Json& editor = lines[0]["Editor"];
    ASSERT_FALSE(editor.is_null());
    EXPECT_EQ(editor["HasStars"], true);
    EXPECT_EQ(editor["StarsFrom"], "m94_stars.tif");
    EXPECT_EQ(editor["ImageWidth"], 40);
    EXPECT_EQ(editor["FitFullResolution"], true);
    // Edit… with the editor open brings it to the front, not as an error; a request of the view model is one.
    EXPECT_EQ(lines[1]["Status"], "The editor is open: close it to edit another picture.");
    EXPECT_EQ(lines[1]["IsError"], false);
    EXPECT_EQ(lines[2]["Status"], "The editor is open: close it to edit another picture.");
    EXPECT_EQ(lines[2]["IsError"], true);
}

TEST_F(EditCommands, AnUnreadableTiffOpensNothing) {
    std::ofstream(File("broken.tif")) << "II*";
    const auto lines = Run({"open", File("broken.tif")});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["EditorOpen"], false);
    EXPECT_TRUE(lines[0]["Status"].get<std::string>().starts_with("Could not read broken.tif: ")) << lines[0]["Status"];
    EXPECT_EQ(lines[0]["IsError"], true);
}

} // namespace
} // namespace halvorn::testing
