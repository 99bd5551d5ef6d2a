/*
 * Runs the hvvm program as a child process and checks the files it saves, the names it suggests
 * and the path it hands to another program. One run takes several commands parted by ";", and each
 * answers with one JSON object, so lines[i] belongs to command i. The scanned list, the selected
 * frame and the finished stack pass from command to command within a run, so their order matters.
 * The saved pictures are then judged against hvtool's export of the same stack.
 */
#include "HvvmOutput.h"
#include "RealNight.h"
#include "support/FakeProgram.h"
#include "support/PnmFile.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

// The base needs its leading colons: inside halvorn::testing a plain testing would name this
// namespace, not GoogleTest's. m_folders is declared before m_night because members are
// initialised in that order and m_night is built from its root.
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
    // stack-run has to come before the names and the saves, which all refer to the stack it makes.
    // The JPEG's --stretch 1 corresponds to the --level 1 given to the export below; with another
    // value the two pictures could not be compared.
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

    // The JPEG is hvtool's export of the same file at the same level and side: decoded, it differs from the 16-bit
    // export no more than the export saved by cjpeg at the same quality does (the encoder's own loss, a few levels
    // on a noisy stack). The JPEG XL has the export's size.
    const fs::path exported = m_folders.Root() / "exported.png";
    const auto export16 = RunProcess(HVTOOL_PATH, {"stack-export", stack.string(), exported.string(), "--level", "1",
                                                   "--side", "2400"});
    ASSERT_EQ(export16.ExitCode, 0) << export16.Errors;
    const auto exportJson = nlohmann::json::parse(export16.Output);
    const PnmPicture reference = DecodeToPnm(
        "/usr/bin/convert", {exported.string(), "-depth", "16", (m_folders.Root() / "exported.ppm").string()},
        m_folders.Root() / "exported.ppm");
    const auto decodeJpeg = [&](const fs::path& file) {
        const fs::path out = m_folders.Root() / (file.stem().string() + "-decoded.ppm");
        return DecodeToPnm("/usr/bin/djpeg", {"-pnm", "-outfile", out.string(), file.string()}, out);
    };
    // The mean difference from the export, in 8-bit levels.
    const auto loss = [&](const PnmPicture& decoded) {
        EXPECT_EQ(decoded.Width, reference.Width);
        EXPECT_EQ(decoded.Height, reference.Height);
        // Unequal sample counts would make the loop below read past the shorter picture. ASSERT
        // cannot stand in a lambda that returns a value, so the failure is added by hand and 255,
        // the largest mean possible, is returned.
        if (decoded.Samples.size() != reference.Samples.size()) {
            ADD_FAILURE() << "the JPEG's planes differ from the export's";
            return 255.0;
        }
        double sum = 0;
        for (std::size_t i = 0; i < decoded.Samples.size(); ++i) {
            // Each sample is brought to a scale of 0 to 255 by its own picture's maximum before
            // the two are subtracted: 32768 of 65535 becomes about 127.5 and 127 of 255 stays 127,
            // a difference of about 0.5.
            sum += std::abs(decoded.Samples[i] * 255.0 / decoded.MaxValue -
                            reference.Samples[i] * 255.0 / reference.MaxValue);
        }
        return sum / static_cast<double>(decoded.Samples.size());
    };
    const fs::path eightBit = m_folders.Root() / "exported8.ppm";
    const fs::path encoded = m_folders.Root() / "encoded.jpg";
    ASSERT_EQ(RunProcess("/usr/bin/convert", {exported.string(), "-depth", "8", eightBit.string()}).ExitCode, 0);
    const auto cjpeg = RunProcess("/usr/bin/cjpeg", {"-quality", "95", "-sample", "1x1", "-outfile",
                                                     encoded.string(), eightBit.string()});
    ASSERT_EQ(cjpeg.ExitCode, 0) << cjpeg.Errors;
    const double encoderLoss = loss(decodeJpeg(encoded));
    // The bound allows a tenth more than the encoder's own loss plus a quarter of a level: with an
    // encoder loss of 2 the saved JPEG must stay below 2.45.
    EXPECT_LT(loss(decodeJpeg(jpeg)), encoderLoss * 1.1 + 0.25) << "the encoder alone loses " << encoderLoss;
    const PnmPicture jxlDecoded =
        DecodeToPnm("/usr/bin/djxl", {jxl.string(), (m_folders.Root() / "decoded.ppm").string()},
                    m_folders.Root() / "decoded.ppm");
    EXPECT_EQ(jxlDecoded.Width, exportJson["Width"]);
    EXPECT_EQ(jxlDecoded.Height, exportJson["Height"]);
}

// Until a frame is selected the names are plain defaults; afterwards the stack's name is built
// from the frame's header cards and the picture's from its file name. Asking to save a stack that
// does not exist still ends with code 0 and writes nothing, while a bad argument gives code 1.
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
    // The script sets its own PATH because the one it inherits below holds just the fake program's
    // folder, where mv is not found. It writes to a .part file and renames it, so the record
    // appears with its text already complete.
    WriteFakeProgram(bin / "siril", "PATH=/usr/bin:/bin\necho \"[$1]\" > '" + record.string() + ".part'\nmv '" +
                                        record.string() + ".part' '" + record.string() + "'");
    const fs::path frame = m_night / "light 0001.fits";
    WriteSmallLight(frame, 1, {}, {{"OBJECT", "M 42"}, {"FILTER", "Ha"}, {"DATE-OBS", "2025-01-10T22:00:00"}});
    // For the rest of the test a lookup through PATH sees this folder alone, so an installed Siril
    // or PixInsight found that way cannot change either run.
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
    // hvvm may end before the script has written its record, so the file is polled for up to 1000
    // waits of 10 ms, about 10 s. If it never appears, line stays empty and the comparison fails
    // instead of the test hanging.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    // The script put the brackets around its first argument, so a path split at one of its spaces
    // would show up here cut short.
    EXPECT_EQ(line, "[" + frame.string() + "]");

    const auto missing = RunProcess(HVVM_PATH, {"open-with", "PixInsight"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("PixInsight was not found on this computer."), std::string::npos);
}

} // namespace
} // namespace halvorn::testing
