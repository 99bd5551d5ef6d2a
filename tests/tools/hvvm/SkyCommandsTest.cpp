/*
 * Checks how hvvm places frames on the sky: a star database is installed, frames are solved
 * against it, and the objects, stars and label style are reported. Frames and database come from
 * one shared SolvableSky, whose known centre is the answer the solutions are measured against. The
 * order of commands matters: the install solves frames that are already listed, and the later sky
 * commands answer for the selected one.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SolvableSky.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

class HvvmSky : public ::testing::Test {
protected:
    UserFolders m_folders;
};

TEST_F(HvvmSky, AnInstallSolvesTheScannedFramesAndTheirTargetsAndSkyFollow) {
    const fs::path night = m_folders.Root() / "night";
    fs::create_directories(night);
    const fs::path frame = SolvableSky::Shared().WriteFrame(night / "Light_001.fits", "M 31");
    // The first sky command stands before the install and the others after it, so one run shows
    // both states. rows has to follow the install, since the plate and the target warning checked
    // below come from it.
    const auto result = RunProcess(HVVM_PATH, {"scan", night.string(), ";", "sky", ";", "stardb", "install",
                                               SolvableSky::Shared().Database().string(), ";", "rows", ";", "select",
                                               frame.string(), ";", "sky", "--show", "on", ";", "sky", "--show",
                                               "off", ";", "sky-solve-shown"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 8U) << result.Output;

    // Without a database nothing is known of the sky and nothing can be measured for it.
    EXPECT_FALSE(lines[1]["HasSkyData"]);
    EXPECT_FALSE(lines[1]["CanAnnotate"]);

    EXPECT_EQ(lines[2]["Status"], "Star database installed.");
    EXPECT_EQ(lines[2]["Solved"], 1);

    const auto& row = lines[3]["Rows"][0];
    EXPECT_TRUE(row["HasWcs"]) << row.dump();
    // The tolerance is in degrees, so 0.05 is 3 arc minutes. In right ascension it is a difference
    // of the coordinate, which on the sky is narrower still by the cosine of the declination.
    EXPECT_NEAR(row["RaDeg"].get<double>(), SolvableSky::CentreRaDeg, 0.05);
    EXPECT_NEAR(row["DecDeg"].get<double>(), SolvableSky::CentreDecDeg, 0.05);
    EXPECT_TRUE(row["PlateVersion"].get<std::string>().starts_with("r2 file ")) << row.dump();
    // The frame says M 31 but shows M 94: the re-grade after the install checks it against the sky.
    const std::string warnings = row.dump();
    EXPECT_NE(warnings.find("target M31 is not in this frame - it shows M94"), std::string::npos) << warnings;

    const auto& shown = lines[5];
    EXPECT_TRUE(shown["HasSkyData"]);
    EXPECT_FALSE(shown["NeedsMeasuringForSky"]);
    EXPECT_EQ(shown["SkyBin"], 1);
    const auto& objects = shown["Objects"];
    EXPECT_TRUE(std::any_of(objects.begin(), objects.end(), [](const nlohmann::json& object) {
        return object["Name"].get<std::string>().starts_with("M94");
    })) << objects.dump();
    EXPECT_FALSE(shown["DetectedStars"].empty());
    EXPECT_LE(shown["DetectedStars"].size(), 20U);

    EXPECT_TRUE(lines[6]["Objects"].empty()); // switched off
    // Solving a frame that already has its plate is not an error, and its sky data stays
    // available.
    EXPECT_TRUE(lines[7]["HasSkyData"]);
    EXPECT_FALSE(lines[7]["IsError"]) << lines[7].dump();
}

TEST_F(HvvmSky, SolvingTheShownHeaderOnlyFrameMakesItAMeasuredRowWithItsPlate) {
    const fs::path night = m_folders.Root() / "night";
    fs::create_directories(night);
    const fs::path frame = SolvableSky::Shared().WriteFrame(night / "Light_001.fits", "M 94");
    // --headers lists the frame without measuring it, so the install leaves it unsolved and the
    // sky answer asks for a measurement first. sky-solve-shown then measures and solves in one
    // step, and the final rows command shows that the result reached the list.
    const auto result = RunProcess(HVVM_PATH, {"scan", night.string(), "--headers", ";", "stardb", "install",
                                               SolvableSky::Shared().Database().string(), ";", "select",
                                               frame.string(), ";", "sky", ";", "sky-solve-shown", ";", "rows"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U) << result.Output;
    EXPECT_TRUE(lines[3]["NeedsMeasuringForSky"]) << lines[3].dump();
    EXPECT_TRUE(lines[3]["CanAnnotate"]);

    const auto& solved = lines[4];
    EXPECT_FALSE(solved["IsError"]) << solved.dump();
    EXPECT_TRUE(solved["Status"].get<std::string>().starts_with("Light_001.fits - RA ")) << solved.dump();
    EXPECT_TRUE(solved["HasSkyData"]);

    const auto& row = lines[5]["Rows"][0];
    EXPECT_TRUE(row["IsMeasured"]) << row.dump();
    EXPECT_TRUE(row["HasWcs"]) << row.dump();
    EXPECT_NEAR(row["RaDeg"].get<double>(), SolvableSky::CentreRaDeg, 0.05);
    EXPECT_NEAR(row["DecDeg"].get<double>(), SolvableSky::CentreDecDeg, 0.05);
}

TEST_F(HvvmSky, TheStyleIsKeptWithinItsRangesAndGoesBack) {
    // Values out of range are pulled to the nearest limit, not refused: scale 4 becomes 2.5 and
    // background 1.5 becomes 1.0, while an unknown font falls back to Default. The third command
    // lacks the value of --scale and ends the run with code 1, but the two before it have already
    // answered, hence two lines.
    const auto result = RunProcess(HVVM_PATH, {"sky-style", "--scale", "4", "--background", "1.5", "--font",
                                               "No Such Typeface", ";", "sky-style", "--reset", ";", "sky-style",
                                               "--scale"});
    ASSERT_EQ(result.ExitCode, 1) << "the last command lacks its value";
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 2U) << result.Output;
    EXPECT_EQ(lines[0]["SkyTextScale"], 2.5);
    EXPECT_EQ(lines[0]["SkyLabelBackground"], 1.0);
    EXPECT_EQ(lines[0]["SkyFont"], "Default"); // not installed
    EXPECT_GE(lines[0]["SkyFontChoices"].get<int>(), 1);
    EXPECT_EQ(lines[1]["SkyTextScale"], 1.0);
    EXPECT_EQ(lines[1]["SkyLabelBackground"], 0.6);
}

} // namespace
} // namespace halvorn::testing
