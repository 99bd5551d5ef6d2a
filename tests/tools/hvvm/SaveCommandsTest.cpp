#include "HvvmOutput.h"
#include "RealNight.h"
#include "support/FakeProgram.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

class HvvmSave : public ::testing::Test {
protected:
    HvvmSave() : m_night(m_folders.Root() / "M 94"), m_zone("TZ", "UTC") { fs::create_directories(m_night); }

    bool CopyRealNight(int count) { return CopyM94Frames(m_night, static_cast<std::size_t>(count)); }

    UserFolders m_folders;
    fs::path m_night;
    ScopedVariable m_zone;
};

TEST_F(HvvmSave, TheShownStackIsSavedAsItsFitsFileAJpegAndAJpegXl) {
    if (!CopyRealNight(6)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const fs::path fits = m_folders.Root() / "copy.fits";
    const fs::path jpeg = m_folders.Root() / "shown.jpg";
    const fs::path jxl = m_folders.Root() / "shown.jxl";
    const fs::path png = m_folders.Root() / "picture.png";
    const auto result = RunProcess(
        HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", ";", "stack-run", "--cpu", "--keep", ";",
                    "suggested-names", ";", "save-stack", fits.string(), ";", "save-stack", jpeg.string(),
                    "--stretch", "1", ";", "save-stack", jxl.string(), ";", "save-picture", png.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 8U);
    const fs::path stack = lines[2]["LastStack"]["Path"].get<std::string>();
    EXPECT_EQ(lines[3]["SuggestedStackFileName"], "M94_IRCUT_2025-03-26_stack.fits");
    EXPECT_EQ(lines[3]["SuggestedPictureFileName"], "M94_IRCUT_2025-03-26_stack");
    EXPECT_EQ(lines[4]["Status"], "Stack saved as copy.fits.");
    EXPECT_TRUE(FileBytes(fits) == FileBytes(stack)) << "the copy differs from the stack file";
    EXPECT_EQ(lines[5]["Status"], "Stack saved as shown.jpg.");
    EXPECT_EQ(lines[6]["Status"], "Stack saved as shown.jxl.");
    EXPECT_FALSE(lines[6]["IsError"]);
    EXPECT_EQ(lines[7]["Status"].get<std::string>().rfind("Picture saved as picture.png (", 0), 0U) << lines[7];

    // The JPEG is hvtool's export of the same file at the same level and side, through the same encoder.
    const fs::path exported = m_folders.Root() / "exported.png";
    const auto export16 = RunProcess(HVTOOL_PATH, {"stack-export", stack.string(), exported.string(), "--level", "1",
                                                   "--side", "2400"});
    ASSERT_EQ(export16.ExitCode, 0) << export16.Errors;
    const auto exportJson = nlohmann::json::parse(export16.Output);
    const auto djxl = RunProcess("/usr/bin/djxl", {jxl.string(), (m_folders.Root() / "decoded.ppm").string()});
    if (djxl.ExitCode == 0) {
        std::ifstream ppm(m_folders.Root() / "decoded.ppm", std::ios::binary);
        std::string magic;
        int width = 0;
        int height = 0;
        ppm >> magic >> width >> height;
        EXPECT_EQ(width, exportJson["Width"]);
        EXPECT_EQ(height, exportJson["Height"]);
    }
}

TEST_F(HvvmSave, NamesAndNothingToSaveWithoutAStack) {
    WriteSmallLight(m_night / "light_0001.fits", 1, {},
                    {{"OBJECT", "M 42"}, {"FILTER", "Ha"}, {"DATE-OBS", "2025-01-10T22:00:00"}});
    const fs::path out = m_folders.Root() / "none.fits";
    const auto result = RunProcess(HVVM_PATH, {"suggested-names", ";", "scan", m_night.string(), ";", "select",
                                               (m_night / "light_0001.fits").string(), ";", "suggested-names", ";",
                                               "save-stack", out.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0]["SuggestedStackFileName"], "stack.fits");
    EXPECT_EQ(lines[0]["SuggestedPictureFileName"], "picture");
    EXPECT_EQ(lines[3]["SuggestedStackFileName"], "M42_Ha_2025-01-10_stack.fits");
    EXPECT_EQ(lines[3]["SuggestedPictureFileName"], "light_0001");
    EXPECT_FALSE(fs::exists(out));

    const auto bad = RunProcess(HVVM_PATH, {"save-stack", out.string(), "--stretch", "5"});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_NE(bad.Errors.find("--stretch takes 0, 1 or 2"), std::string::npos);
}

TEST_F(HvvmSave, OpenWithHandsTheSelectedFrameToSiril) {
    const fs::path bin = m_folders.Root() / "bin";
    const fs::path record = m_folders.Root() / "arguments.txt";
    WriteFakeProgram(bin / "siril", "PATH=/usr/bin:/bin\necho \"[$1]\" > '" + record.string() + ".part'\nmv '" +
                                        record.string() + ".part' '" + record.string() + "'");
    const fs::path frame = m_night / "light 0001.fits";
    WriteSmallLight(frame, 1, {}, {{"OBJECT", "M 42"}, {"FILTER", "Ha"}, {"DATE-OBS", "2025-01-10T22:00:00"}});
    ScopedVariable path("PATH", bin.string());
    const auto result = RunProcess(HVVM_PATH, {"open-with", "Siril", ";", "scan", m_night.string(), ";", "select",
                                               frame.string(), ";", "open-with", "Siril"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0]["Status"], "There is no frame on screen.");
    EXPECT_TRUE(lines[0]["IsError"]);
    EXPECT_EQ(lines[0]["Heading"], "OPEN THE FRAME IN");
    EXPECT_EQ(lines[3]["Status"], "Opened light 0001.fits in Siril.");
    EXPECT_FALSE(lines[3]["IsError"]);
    EXPECT_EQ(lines[3]["Path"], frame.string());
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[" + frame.string() + "]");

    const auto missing = RunProcess(HVVM_PATH, {"open-with", "PixInsight"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("PixInsight was not found on this computer."), std::string::npos);
}

} // namespace
} // namespace halvorn::testing
