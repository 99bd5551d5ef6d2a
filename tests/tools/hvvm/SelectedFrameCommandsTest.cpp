/*
 * Checks what hvvm reports about a selected or opened frame: its header lines, how often the
 * header was read, a missing sky solution, and the state after opening one file. Both tests write
 * two small frames into a folder and run the program once, so the answers can be compared within a
 * run.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

TEST(HvvmSelectedFrame, TheHeaderOfTheLastSelectedFrameIsReadOnceAndFiltered) {
    UserFolders folders;
    const fs::path night = folders.Root() / "night";
    fs::create_directories(night);
    WriteSmallLight(night / "a.fits", 1);
    WriteSmallLight(night / "b.fits", 2);
    const std::string a = (night / "a.fits").string();
    const std::string b = (night / "b.fits").string();
    // Selecting a and b makes b, the last of them, the frame whose header is read. Selecting b
    // alone afterwards needs no new read, and since ReadsStarted counts over the whole run it
    // stays at 1.
    const auto result =
        RunProcess(HVVM_PATH, {"scan", night.string(), ";", "select", a, b, ";", "header", "--filter", "bitpix", ";",
                               "select", b, ";", "header", ";", "wcs", (folders.Root() / "b.wcs").string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[1]["Selected"], b);
    ASSERT_EQ(lines[2]["Lines"].size(), 1U);
    // The filter was given in small letters and still finds the card, so case does not matter.
    EXPECT_EQ(lines[2]["Lines"][0]["Keyword"], "BITPIX");
    EXPECT_EQ(lines[2]["ReadsStarted"], 1);
    // The same frame again reads nothing; a cleared filter shows every card.
    EXPECT_EQ(lines[4]["ReadsStarted"], 1);
    EXPECT_GT(lines[4]["Lines"].size(), 1U);
    EXPECT_EQ(lines[5]["Status"], "There is no sky solution to save for this picture.");
    EXPECT_FALSE(fs::exists(folders.Root() / "b.wcs"));
}

} // namespace
} // namespace halvorn::testing

namespace halvorn::testing {
namespace {

// Just b is named on the command line, yet two frames are counted, because open scans the folder
// the file lies in; Picked still holds a single frame.
TEST(HvvmOpen, AnOpenedFrameIsScannedWithItsFolderAndSelected) {
    UserFolders folders;
    const std::filesystem::path night = folders.Root() / "night";
    std::filesystem::create_directories(night);
    WriteSmallLight(night / "a.fits", 1);
    WriteSmallLight(night / "b.fits", 2);
    const std::string b = (night / "b.fits").string();
    const auto result = RunProcess(HVVM_PATH, {"open", b});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]["Selected"], b);
    EXPECT_EQ(lines[0]["FrameCount"], 2);
    EXPECT_TRUE(lines[0]["ViewerMode"].get<bool>());
    EXPECT_EQ(lines[0]["Picked"].size(), 1U);
    EXPECT_EQ(lines[0]["Status"].get<std::string>().rfind("b.fits - 2 frames in the folder", 0), 0U);
}

} // namespace
} // namespace halvorn::testing
