/*
 * Drives hvvm's scan and the commands around it over small generated frames, and checks the status
 * texts, rows and counters in the answers. Results have three lifetimes: the list is emptied by
 * clear, the stored scans last from run to run until they are forgotten, and verdicts given by
 * hand end with the run. The tests tell these apart mainly by the counters, where FilesRead and
 * FromStore show whether a frame came from its file or from the store.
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

class HvvmScan : public ::testing::Test {
protected:
    // Six readable frames and a seventh whose file ends after a single header card, so a scan of
    // this folder counts it as unreadable. m_night is built from m_folders and has to stay
    // declared after it.
    HvvmScan() : m_night(m_folders.Root() / "M 42") {
        fs::create_directories(m_night);
        for (int i = 1; i <= 6; ++i) {
            WriteSmallLight(m_night / ("light_000" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i));
        }
        std::ofstream(m_night / "light_0007.fits") << "SIMPLE  =                    T";
    }

    UserFolders m_folders;
    fs::path m_night;
};

TEST_F(HvvmScan, AFirstScanASecondFromTheStoreAndAnUnreadableFrameReadAgain) {
    const std::string night = m_night.string();
    // The counters belong to one command and are not running totals: 7 files for the first scan,
    // then 1 for the second. clear drops the list but not the stored scans, so the last scan takes
    // 6 frames from there and tries the unreadable one a third time.
    const auto result = RunProcess(HVVM_PATH, {"scan", night, ";", "scan", night, ";", "clear", ";", "scan", night});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0]["Status"], "Analysed 6 light frames · 1 unreadable.");
    EXPECT_EQ(lines[0]["IsError"], false);
    ASSERT_EQ(lines[0]["Rows"].size(), 7U);
    EXPECT_EQ(lines[0]["Rows"][0]["TargetName"], "M42");
    EXPECT_FALSE(lines[0]["Rows"][6]["Error"].is_null());
    EXPECT_EQ(lines[0]["Counters"]["FilesRead"], 7);
    EXPECT_GE(lines[0]["Counters"]["VerdictPassesPublished"], 1);
    EXPECT_LE(lines[0]["Counters"]["MaxRowsPerTick"], 250);
    // Only the unreadable frame is read again.
    EXPECT_EQ(lines[1]["Status"], "Added 1 frame - now 6 light frames · 1 unreadable.");
    EXPECT_EQ(lines[1]["Counters"]["FilesRead"], 1);
    EXPECT_EQ(lines[2]["Status"], "Results cleared. Choose a folder and press Scan.");
    EXPECT_EQ(lines[3]["Status"], "Analysed 6 light frames · 1 read, 6 stored · 1 unreadable.");
    EXPECT_EQ(lines[3]["Counters"]["FromStore"], 6);
}

TEST_F(HvvmScan, ManualVerdictsSurviveARescanAndAProfileRegradesWithoutReading) {
    std::vector<std::string> chosen;
    for (int i = 1; i <= 3; ++i) {
        chosen.push_back((m_night / ("light_000" + std::to_string(i) + ".fits")).string());
    }
    // verdict takes several paths and, as its last word, the verdict itself. --rescan reads all
    // seven files again although six are stored, which is what puts the manual verdicts to the
    // test. The profile and the threshold then grade measurements already held, with no file read
    // for the profile.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "verdict", chosen[0], chosen[1],
                                               chosen[2], "bad", ";", "scan", m_night.string(), "--rescan", ";",
                                               "profile", "Permissive", ";", "threshold", "TrailThreshold", "0.3"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[1]["Status"], "3 frames rejected by you.");
    // The rows follow the file names, so rows 0 to 2 are the three chosen frames and row 3 is the
    // first one left alone.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[1]["Rows"][i]["Verdict"], "bad");
        EXPECT_EQ(lines[1]["Rows"][i]["IsManual"], true);
        EXPECT_EQ(lines[1]["Rows"][i]["Reasons"].get<std::string>().rfind("rejected by you", 0), 0U);
        EXPECT_EQ(lines[2]["Rows"][i]["Verdict"], "bad");
    }
    EXPECT_EQ(lines[1]["Rows"][3]["IsManual"], false);
    EXPECT_EQ(lines[2]["Counters"]["FilesRead"], 7);
    EXPECT_EQ(lines[3]["ProfileName"], "Permissive");
    EXPECT_EQ(lines[3]["Status"].get<std::string>().rfind("Screening applied in ", 0), 0U);
    EXPECT_EQ(lines[3]["Counters"]["FilesRead"], 0);
    EXPECT_EQ(lines[3]["Counters"]["VerdictPassesPublished"], 1);
    // Changing a single threshold leaves the named profile, so its name gives way to Custom.
    EXPECT_EQ(lines[4]["ProfileName"], "Custom");

    // The user's verdicts live as long as the program runs: a new one grades the stored frames afresh.
    const auto again = RunProcess(HVVM_PATH, {"scan", m_night.string()});
    ASSERT_EQ(again.ExitCode, 0) << again.Errors;
    const auto next = JsonLines(again.Output);
    ASSERT_EQ(next.size(), 1U);
    EXPECT_EQ(next[0]["Counters"]["FromStore"], 6);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(next[0]["Rows"][i]["IsManual"], false);
        EXPECT_EQ(next[0]["Rows"][i]["Reasons"].get<std::string>().find("by you"), std::string::npos);
    }
}

TEST_F(HvvmScan, AlreadyScannedAllFromStoredScansAndAStopWhileListing) {
    const fs::path clean = m_folders.Root() / "clean";
    fs::create_directories(clean);
    // The unreadable seventh frame is left out of this folder: it would be read again by the
    // second scan, which could then not answer that everything is already scanned.
    for (int i = 1; i <= 3; ++i) {
        fs::copy_file(m_night / ("light_000" + std::to_string(i) + ".fits"),
                      clean / ("light_000" + std::to_string(i) + ".fits"));
    }
    const std::string folder = clean.string();
    // The second clear matters for the last check: without it the three frames would still be in
    // the list, and Rows could not be empty after the cancelled scan.
    const auto result = RunProcess(HVVM_PATH, {"scan", folder, ";", "scan", folder, ";", "clear", ";", "scan", folder,
                                               ";", "clear", ";", "scan", folder, "--cancel-after", "0"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0]["Status"], "Analysed 3 light frames.");
    EXPECT_EQ(lines[1]["Status"], "Already scanned - all 3 frames are in the results. Clear to scan afresh.");
    EXPECT_EQ(lines[1]["Counters"]["FilesRead"], 0);
    EXPECT_EQ(lines[3]["Status"], "Analysed 3 light frames · all from stored scans.");
    EXPECT_EQ(lines[3]["Counters"]["FromStore"], 3);
    EXPECT_EQ(lines[3]["Counters"]["FilesRead"], 0);
    EXPECT_EQ(lines[5]["Status"], "Cancelled while looking for frames - nothing was scanned.");
    EXPECT_EQ(lines[5]["IsError"], false);
    EXPECT_TRUE(lines[5]["Rows"].empty());
}

TEST_F(HvvmScan, StoredScansCopiesAndProfilesThroughTheDriver) {
    const fs::path copies = m_folders.Root() / "copies";
    fs::create_directories(copies);
    // The copy has the same bytes as light_0001, so the root holds eight files but gives seven
    // rows: six readable frames and the unreadable one, with the duplicate left out.
    fs::copy_file(m_night / "light_0001.fits", copies / "light_0001.fits");
    const std::string root = m_folders.Root().string();
    // clang-format off
    const auto result = RunProcess(HVVM_PATH, {"scan", root, "--subfolders", ";", "notices", ";", "clear", ";",
                                               "stored", root, ";", "save-profile", "Night 1", ";",
                                               "delete-profile", "Night 1", ";", "forget-all", "--yes", ";",
                                               "stored", root, ";", "forget-missing"});
    // clang-format on
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 9U);
    EXPECT_EQ(lines[0]["Rows"].size(), 7U);
    EXPECT_EQ(lines[1]["HasCopies"], true);
    EXPECT_EQ(lines[1]["CopiesBrief"], "1 duplicate frame left out (1 folder)");
    EXPECT_EQ(lines[3]["Status"], "Showing 6 stored frames from the database - no files were read.");
    EXPECT_EQ(lines[3]["Counters"]["FilesRead"], 0);
    EXPECT_EQ(lines[4]["ProfileName"], "Night 1");
    EXPECT_EQ(lines[5]["ProfileName"], "Custom");
    EXPECT_EQ(lines[5]["Status"], "Deleted screening profile \"Night 1\".");
    EXPECT_EQ(lines[6]["ConfirmTitle"], "Forget all stored scans?");
    EXPECT_EQ(lines[6]["CacheSummary"], "empty");
    // With the store emptied there is nothing to show. The answer is marked as an error, yet the
    // run goes on to the next command and ends with code 0.
    EXPECT_EQ(lines[7]["Status"], "No stored scans for " + root + ".");
    EXPECT_EQ(lines[7]["IsError"], true);
    EXPECT_EQ(lines[8]["Status"], "Every stored frame is still on disk.");
}

TEST_F(HvvmScan, MissingAndEmptyFoldersAreRefusedWithTheirMessages) {
    const fs::path empty = m_folders.Root() / "empty";
    fs::create_directories(empty);
    // The first scan names a missing folder beside one that exists, and the answer is about the
    // missing one. A refused scan does not stop the run, so the second command is answered too.
    const auto result = RunProcess(
        HVVM_PATH, {"scan", (m_folders.Root() / "gone").string(), m_night.string(), ";", "scan", empty.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0]["Status"], "Folder not found: " + (m_folders.Root() / "gone").string());
    EXPECT_EQ(lines[0]["IsError"], true);
    EXPECT_EQ(lines[1]["Status"], "No FITS or XISF frames in that folder.");
}

TEST(HvvmScanReal, ARealCameraFrameIsAnalysedOnceAndThenAlreadyScanned) {
    const fs::path raw = fs::path(HALVORN_SHARED_DATA) / "raw";
    if (!fs::exists(raw / "seestar_m94_cfa.dng")) {
        GTEST_SKIP() << "the shared real frames are not here";
    }
    // Nothing below reads this object, but it must exist while the program runs: it gives the
    // program a data folder of the test's own, so the first scan finds no stored result and has to
    // analyse the frame.
    const UserFolders folders;
    const auto result = RunProcess(HVVM_PATH, {"scan", raw.string(), ";", "scan", raw.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0]["Status"], "Analysed 1 light frame.");
    ASSERT_EQ(lines[0]["Rows"].size(), 1U);
    EXPECT_TRUE(lines[0]["Rows"][0]["Error"].is_null());
    EXPECT_EQ(lines[0]["Rows"][0]["SessionSize"], 1);
    EXPECT_EQ(lines[1]["Status"], "Already scanned - all 1 frame is in the results. Clear to scan afresh.");
    EXPECT_EQ(lines[1]["Counters"]["FilesRead"], 0);
}

} // namespace
} // namespace halvorn::testing
