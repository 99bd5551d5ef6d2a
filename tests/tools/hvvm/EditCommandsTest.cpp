/*
 * Checks how pictures reach the editor through hvvm: from the screen, from a TIFF file, and from a
 * stack made out of real frames. The tests run chains of commands in one process, so an editor
 * opened by one command is still open for the next. A refusal to open the editor shows in the
 * Status and IsError of a line and not in the exit code, which stays 0. The last test compares the
 * editor's picture with the output of a second program, hvtool, and is skipped where its frames
 * are missing.
 */
#include "HvvmOutput.h"
#include "RealNight.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <span>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Writes flat planes of one level with a single bright pixel in the middle, ten times the level.
// For 40 by 30 that is index 40 * 15 + 20 = 620.
void WritePlanes(const fs::path& path, int planes, int width, int height, float level,
                 const FitsWriter::Cards& cards = {}) {
    std::vector<std::vector<float>> data(planes, std::vector<float>(width * height, level));
    for (auto& plane : data) {
        plane[width * (height / 2) + width / 2] = 10 * level;
    }
    // The views point into the vectors above, which must not change or go away before the file is
    // written.
    const std::vector<std::span<const float>> views(data.begin(), data.end());
    FitsWriter::WritePlanes(path, views, width, height, &cards);
}

class EditCommands : public ::testing::Test {
protected:
    // The lines are returned whatever the exit code, and a wrong code does not stop the test, so
    // callers check the count before they index.
    std::vector<Json> Run(const std::vector<std::string>& arguments, int exitCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, exitCode) << result.Errors;
        return JsonLines(result.Output);
    }
    std::string File(const char* name) const { return (m_folders.Root() / name).string(); }

    UserFolders m_folders;
};

TEST_F(EditCommands, EditWithNothingOnScreenIsRefused) {
    // "state" comes first to show that CanEdit is already false before the request; "edit" then
    // says why.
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
    // One name is given and two files are written: the stars go beside m94_starless.tif as
    // m94_stars.tif. The check below must hold, as the next process depends on that file.
    Run({"editor", "open", File("picture.fits"), "--stars", File("stars.fits"), ";", "editor", "save-layers",
         File("m94_starless.tif")});
    ASSERT_TRUE(fs::exists(File("m94_stars.tif")));

    // The stars are not named here; the program has to find them next to the starless picture. The
    // other two commands need the editor that the first one opened.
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
    // These are the first three bytes of a little-endian TIFF, which has a header of eight, so the
    // file starts like a picture and ends too soon. The stream closes at the end of the statement,
    // before hvvm opens the file.
    std::ofstream(File("broken.tif")) << "II*";
    const auto lines = Run({"open", File("broken.tif")});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["EditorOpen"], false);
    EXPECT_TRUE(lines[0]["Status"].get<std::string>().starts_with("Could not read broken.tif: ")) << lines[0]["Status"];
    EXPECT_EQ(lines[0]["IsError"], true);
}

TEST_F(EditCommands, TheStackOfTheRealNightReachesTheEditorBalancedAsHvtoolBalancesIt) {
    const fs::path night = m_folders.Root() / "M 94";
    fs::create_directories(night);
    const ScopedVariable zone("TZ", "UTC");
    // Without the real frames the test is reported as skipped and leaves here, so nothing below
    // runs on an empty folder.
    if (!CopyM94Frames(night, 6)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const fs::path layers = m_folders.Root() / "layers.fits";
    const auto lines = Run({"scan", night.string(), ";", "stack-open", ";", "stack-run", "--cpu", "--keep", ";",
                            "edit", ";", "editor", "save-layers", layers.string()});
    ASSERT_EQ(lines.size(), 5u);
    const std::string stack = lines[2]["LastStack"]["Path"];
    // The stack's file has to be there after hvvm has ended, because hvtool balances the same file
    // below.
    ASSERT_TRUE(fs::exists(stack)) << lines[2];
    const Json& handOff = lines[3];
    EXPECT_EQ(handOff["CanEdit"], true);
    EXPECT_EQ(handOff["IsError"], false) << handOff["Status"];
    EXPECT_TRUE(handOff["Status"].get<std::string>().starts_with("Editing ")) << handOff["Status"];
    const Json& editor = handOff["Editor"];
    ASSERT_FALSE(editor.is_null());
    EXPECT_EQ(editor["IsColour"], true);
    EXPECT_EQ(editor["HasStackFiles"], true);
    EXPECT_EQ(editor["StackFiles"], Json::array({stack}));

    // The picture layer the editor saved, times its scale, is the stack as hvtool balances it, each plane shifted
    // by the one offset with which the editor levels the sky's colour when it first fits the picture: a gain left
    // out or applied twice would change the difference across the picture, not shift it.
    const fs::path balanced = m_folders.Root() / "balanced.fits";
    // hvtool works from the stack file in a process of its own, so its result does not depend on
    // what the editor did.
    const ProcessResult balance = RunProcess(HVTOOL_PATH, {"balance", stack, balanced.string()});
    ASSERT_EQ(balance.ExitCode, 0) << balance.Errors;
    const Json balancing = Json::parse(balance.Output);
    EXPECT_EQ(balancing["Planes"], 3);
    // With a gain of 1 the comparison could not tell whether the gain had been applied to this
    // plane.
    EXPECT_NE(balancing["Gains"][0], 1.0) << "the night's stack carries the stacker's colour gains";
    const FitsImage expected = FitsReader::Read(balanced);
    const FitsImage saved = FitsReader::Read(layers);
    // These checks guard the loop: three planes for p up to 2, and equal sizes so that index i is
    // the same pixel in both pictures.
    ASSERT_EQ(saved.Planes.size(), 3u);
    ASSERT_EQ(saved.Width, expected.Width);
    ASSERT_EQ(saved.Height, expected.Height);
    EXPECT_EQ(editor["ImageWidth"], expected.Width);
    // Header values are text, so the scale is turned into a number here; at() throws if the card
    // is missing.
    const double scale = std::stod(saved.Header.at("XKSCALE"));
    for (std::size_t p = 0; p < 3; ++p) {
        // The offset is taken at the first pixel and then expected at the others. If hvtool gives
        // 100 and 200 and the editor 100.1 and 200.1, the offset is 0.1 and nothing remains at the
        // second pixel. A gain of 1.1 too many would give 110 and 220: an offset of 10, and 10
        // still left over at the second pixel.
        const double offset = saved.Planes[p][0] * scale - expected.Planes[p][0];
        double largest = 0;
        double peak = 0;
        for (std::size_t i = 0; i < saved.Planes[p].size(); ++i) {
            largest = std::max(largest, std::abs(saved.Planes[p][i] * scale - expected.Planes[p][i] - offset));
            peak = std::max(peak, static_cast<double>(std::abs(expected.Planes[p][i])));
        }
        // Both limits scale with the plane's largest magnitude. For a peak of 200 the pixels may
        // stray from a pure shift by 0.002, and the shift itself may be up to 0.2.
        EXPECT_LE(largest, 1e-5 * peak) << "plane " << p;
        EXPECT_LE(std::abs(offset), 1e-3 * peak) << "plane " << p;
    }
}

} // namespace
} // namespace halvorn::testing
