/*
 * Runs the hvvm program with several commands joined by ";" and checks the JSON it prints for
 * sessions, the rail, the frame list and the mixed-setup notice. A command that succeeds adds one
 * line of output, so an index into the parsed lines is the command's place in the arguments,
 * counted from 0. The fixture writes four frames into a night folder. Two of the tests call the
 * program several times to see what one run leaves for the next, so the order of those calls is
 * part of what they check.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A small light frame with the cards that place it in a session.
void WriteLight(const fs::path& path, std::uint64_t seed, const std::string& object, const std::string& dateObs,
                const std::string& focalLength = {}) {
    FitsHeader cards{
        {"IMAGETYP", "Light Frame"}, {"OBJECT", object}, {"FILTER", "Ha"}, {"EXPTIME", "300"}, {"DATE-OBS", dateObs}};
    // The two cards go in together because an image scale needs both: 206.265 × 3.76 / 500 is
    // about 1.55 arcseconds a pixel, and 1000 mm gives half of that. Without a focal length the
    // frame states neither.
    if (!focalLength.empty()) {
        cards["FOCALLEN"] = focalLength;
        cards["XPIXSZ"] = "3.76";
    }
    WriteSmallLight(path, seed, {}, cards);
}

// Gives one "target xframes" text per session in the printed order, so comparing the result checks
// the order too. The line passed in must hold "Sessions", because operator[] on a const Json
// cannot add a missing key.
std::vector<std::string> Targets(const Json& sessions) {
    std::vector<std::string> targets;
    for (const auto& session : sessions["Sessions"]) {
        targets.push_back(session["Target"].get<std::string>() + " x" + std::to_string(session["Frames"].get<int>()));
    }
    return targets;
}

class HvvmRail : public ::testing::Test {
protected:
    HvvmRail() : m_night(m_folders.Root() / "night") {
        fs::create_directories(m_night);
        // The two M 31 frames lie on either side of midnight and still make one session. The
        // second Big Galaxy frame, at 13:00 the next day, falls into a session of its own, so four
        // frames give three sessions.
        WriteLight(m_night / "a_0001.fits", 1, "M 31", "2024-03-09T23:30:00");
        WriteLight(m_night / "a_0002.fits", 2, "M 31", "2024-03-10T01:30:00");
        WriteLight(m_night / "b_0001.fits", 3, "Big Galaxy", "2024-03-09T23:40:00");
        WriteLight(m_night / "b_0002.fits", 4, "Big Galaxy", "2024-03-10T13:00:00");
    }

    UserFolders m_folders;
    fs::path m_night;
};

TEST_F(HvvmRail, ATargetCorrectionJoinsSessionsAndHoldsInTheNextRunUntilItIsReset) {
    const auto first = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "sessions", ";", "target-rename",
                                              "Big Galaxy", "M31", ";", "rail", "--by-target"});
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    auto lines = JsonLines(first.Output);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(Targets(lines[1]), (std::vector<std::string>{"Big Galaxy x1", "Big Galaxy x1", "M31 x2"}));
    EXPECT_EQ(Targets(lines[2]), (std::vector<std::string>{"M31 x3", "M31 x1"}));
    const Json& rail = lines[3]["Nodes"];
    ASSERT_EQ(rail.size(), 4U); // the target, its filter and the filter's two nights
    EXPECT_EQ(rail[0]["Key"], "t:M31");
    EXPECT_EQ(rail[0]["Frames"], 4);
    // The hex escape ends at H, which is no hex digit, so the key holds the byte 0x1F followed by
    // HA, where the FILTER card says Ha.
    EXPECT_EQ(rail[1]["Key"], "f:M31\x1fHA");
    EXPECT_EQ(rail[2]["Label"], "2024-03-09");

    // The unknown last command must also keep the valid target-reset before it from running. The
    // third run shows that it did, as its first session list still has M31 x3.
    const auto second = RunProcess(
        HVVM_PATH, {"scan", m_night.string(), ";", "sessions", ";", "target-reset", "Big Galaxy", ";", "bogus-next"});
    EXPECT_EQ(second.ExitCode, 1); // an unknown command is refused before anything runs
    const auto third =
        RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "sessions", ";", "target-reset", "Big Galaxy"});
    ASSERT_EQ(third.ExitCode, 0) << third.Errors;
    lines = JsonLines(third.Output);
    EXPECT_EQ(Targets(lines[1]), (std::vector<std::string>{"M31 x3", "M31 x1"}));
    EXPECT_EQ(Targets(lines[2]), (std::vector<std::string>{"Big Galaxy x1", "Big Galaxy x1", "M31 x2"}));
}

TEST_F(HvvmRail, TheListSortsFiltersAndSelectsASession) {
    const auto result = RunProcess(
        HVVM_PATH, {"scan", m_night.string(), ";",        "sort",   "Time", "--desc", ";", "select-session", "all", ";",
                    "rail", "--flat",         "--search", "galaxy", ";",    "sheet",  ";", "filter",         "bad", ";",
                    "sort", "Verdict"});
    // Unlike an unknown command, an unknown sort key is refused only at its turn: the six commands
    // before it have printed their lines although the program exits with 1.
    ASSERT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("unknown key Verdict"), std::string::npos);
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    const Json& rows = lines[1]["Rows"];
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0]["Path"], (m_night / "b_0002.fits").string());
    EXPECT_EQ(rows[3]["Path"], (m_night / "a_0001.fits").string());
    EXPECT_EQ(lines[1]["ListCommon"], "Ha · 300s");
    EXPECT_EQ(lines[3]["Nodes"].size(), 2U); // the two sessions of Big Galaxy
    EXPECT_EQ(lines[4]["SheetLines"], Json::parse("[4]"));
    EXPECT_EQ(lines[5]["ResultSummary"], "0 of 4 shown");
}

TEST_F(HvvmRail, AnUnknownNodeKeyIsRefused) {
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "rail", "--by-target", "--expand",
                                               "t:M31", ";", "rail", "--expand", "t:nothing"});
    ASSERT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("no rail node has the key t:nothing"), std::string::npos);
    EXPECT_EQ(JsonLines(result.Output).size(), 2U);
}

TEST_F(HvvmRail, ADismissedMixedSetupNoticeStaysDismissedInTheNextRunUntilTheScalesChange) {
    WriteLight(m_night / "c_0001.fits", 5, "M 31", "2024-03-09T23:50:00", "500");
    WriteLight(m_night / "c_0002.fits", 6, "M 31", "2024-03-09T23:55:00", "1000");
    const auto first = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "dismiss-notice", "mixed-setup"});
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    EXPECT_FALSE(JsonLines(first.Output)[1]["HasMixedRigs"].get<bool>());
    // Dismissing clears the flag but leaves the text filled, so the text alone does not tell
    // whether the notice is due.
    EXPECT_FALSE(JsonLines(first.Output)[1]["MixedRigNotice"].get<std::string>().empty());

    const auto second = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "notices"});
    ASSERT_EQ(second.ExitCode, 0) << second.Errors;
    EXPECT_FALSE(JsonLines(second.Output)[1]["HasMixedRigs"].get<bool>());

    // A third scale beside those of 500 and 1000 mm makes a different mix from the dismissed one,
    // which brings the notice back.
    WriteLight(m_night / "c_0003.fits", 7, "M 31", "2024-03-09T23:58:00", "2000");
    const auto third = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "notices"});
    ASSERT_EQ(third.ExitCode, 0) << third.Errors;
    EXPECT_TRUE(JsonLines(third.Output)[1]["HasMixedRigs"].get<bool>());

    const auto wrong = RunProcess(HVVM_PATH, {"dismiss-notice", "everything"});
    EXPECT_EQ(wrong.ExitCode, 1);
    EXPECT_NE(wrong.Errors.find("copies, mixed-setup or check-gap"), std::string::npos);
}

} // namespace
} // namespace halvorn::testing
