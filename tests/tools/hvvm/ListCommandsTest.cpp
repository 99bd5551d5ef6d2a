/*
 * Inserts files into hvvm's list by path, without a scan, then lists them twice with different
 * view options and compares the printed rows, selection and summary. The three commands share one
 * process, so the second and third act on the rows made by the first.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

TEST(HvvmList, RowsMadeFromFilesAreListedFilteredAndSelected) {
    const UserFolders folders;
    const fs::path night = folders.Root() / "M 42";
    fs::create_directories(night);
    WriteSmallLight(night / "light_0002.fits", 2);
    WriteSmallLight(night / "light_0001.fits", 1);
    // The header is cut off, so the file cannot be read as a picture; it must still get a row, one
    // that carries an error.
    std::ofstream(night / "broken.fits") << "SIMPLE  =";
    const auto result = RunProcess(
        HVVM_PATH, {"insert", (night / "light_0002.fits").string(), (night / "light_0001.fits").string(),
                    (night / "broken.fits").string(), ";", "list", "--select", (night / "broken.fits").string(),
                    "--view", "grid", "--columns", "2", ";", "list", "--name", "light", "--viewer", "on"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0]["FrameCount"], 3);
    EXPECT_EQ(lines[0]["HasResults"], false); // rows inserted by hand are not a scan's results
    ASSERT_EQ(lines[0]["Rows"].size(), 3U);
    // The files were passed as 0002, 0001, broken; the rows come back ordered by file name.
    EXPECT_EQ(lines[0]["Rows"][0]["Path"], (night / "broken.fits").string());
    EXPECT_FALSE(lines[0]["Rows"][0]["Error"].is_null());
    EXPECT_EQ(lines[0]["Rows"][0]["VerdictText"], "ERROR");
    EXPECT_EQ(lines[0]["Rows"][1]["TargetName"], "M42");
    EXPECT_EQ(lines[0]["Rows"][1]["ListName"], "#0001");
    EXPECT_EQ(lines[0]["ResultSummary"], "3 frames");
    EXPECT_EQ(lines[1]["SelectedRow"], (night / "broken.fits").string());
    // Two columns split three rows into a full line of two and a rest of one.
    EXPECT_EQ(lines[1]["SheetRows"], Json::parse(R"([["broken.fits", "light_0001.fits"], ["light_0002.fits"]])"));
    // The name filter hides broken.fits, which the previous command had selected, so the selection
    // must move to the first row still shown.
    EXPECT_EQ(lines[2]["ResultSummary"], "2 of 3 shown");
    EXPECT_EQ(lines[2]["SelectedRow"], (night / "light_0001.fits").string());
    EXPECT_EQ(lines[2]["Rows"][0]["ListName"], "light_0001.fits");
}

} // namespace
} // namespace halvorn::testing
