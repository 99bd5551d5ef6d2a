/*
 * Runs hvvm on a small folder of light frames, rejects some by hand and checks both the JSON it
 * prints and the files on disk after a move. The commands of a test share one process, so a
 * verdict given by one is what the later summary and move act on.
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

// Five frames, light_0001.fits to light_0005.fits, written anew for each test, since the tests
// move files.
class HvvmMove : public ::testing::Test {
protected:
    HvvmMove() : m_night(m_folders.Root() / "M 42") {
        fs::create_directories(m_night);
        for (int i = 1; i <= 5; ++i) {
            WriteSmallLight(m_night / ("light_000" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i));
        }
    }

    // Must build the same name as the constructor. The three zeros are fixed, so the number has to
    // be a single digit.
    std::string Frame(int i) const { return (m_night / ("light_000" + std::to_string(i) + ".fits")).string(); }

    // Must stay declared before m_night, whose initializer calls Root() on it.
    UserFolders m_folders;
    fs::path m_night;
};

TEST_F(HvvmMove, TheSummaryMovesTheFramesRejectedByHandAndTheNextScanLeavesThemOut) {
    const std::string night = m_night.string();
    const auto result =
        RunProcess(HVVM_PATH, {"scan", night, ";", "verdict", Frame(1), Frame(2), "bad", ";", "summary", "--policy",
                               "0", ";", "move", "--weaker", "--layout", "subfolder", ";", "scan", night});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    // One line for each of the five commands: 2 is the summary, 3 the move and 4 the second scan.
    ASSERT_EQ(lines.size(), 5U);
    const auto& summary = lines[2];
    EXPECT_EQ(summary["MoveButtonText"], "Move 2 unusable frames…");
    ASSERT_EQ(summary["Groups"].size(), 1U);
    EXPECT_EQ(summary["Groups"][0]["Label"], "M42");
    EXPECT_EQ(summary["Groups"][0]["MoveCount"], 2);

    const auto& move = lines[3];
    EXPECT_EQ(move["MoveTitle"], "Move 2 rejected frames");
    ASSERT_EQ(move["Moved"].size(), 2U);
    EXPECT_EQ(move["Moved"][0]["From"], Frame(1));
    EXPECT_EQ(move["Moved"][0]["To"], (m_night / "rejected" / "light_0001.fits").string());
    EXPECT_EQ(move["Status"], "Moved 2 rejected frames to a \"rejected\" subfolder beside each.");
    // Five frames less the two moved; the second scan below has to find the same three, although
    // the "rejected" folder lies inside the scanned one.
    EXPECT_EQ(move["FrameCount"], 3);
    EXPECT_TRUE(fs::exists(m_night / "rejected" / "light_0002.fits"));
    EXPECT_FALSE(fs::exists(Frame(1)));
    EXPECT_EQ(lines[4]["Rows"].size(), 3U);
}

// A relative destination is refused, but the run still exits with 0: the refusal is reported in
// the command's JSON as MoveError, and the rejected frame stays where it was.
TEST_F(HvvmMove, ARefusedLayoutMovesNothingAndSaysWhy) {
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "verdict", Frame(3), "bad", ";", "move",
                                               "--rejected", "--layout", "flat", "--to", "relative/folder"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[2]["MoveError"], "Choose the destination folder.");
    EXPECT_TRUE(fs::exists(Frame(3)));
}

} // namespace
} // namespace halvorn::testing
