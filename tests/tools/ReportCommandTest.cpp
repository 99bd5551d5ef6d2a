/*
 * Runs hvtool's report command over one generated folder of exposures and checks the JSON it
 * prints. The folder is written once for the suite and shared through s_folder. Tests reach it by
 * way of Run, which puts the command and the folder before the options given. A change to the
 * generated frames therefore changes what several tests expect.
 */
#include "support/GeneratedNight.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// Six frames of M 42, one under a far brighter sky, and one frame of M 81 the night after.
class ReportCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new TempDir();
        // Frame 4 gets four times the sky of the others, 3200 against 800, and becomes the one
        // lost frame of the six.
        for (int i = 0; i < 6; ++i) {
            WriteNightExposure(*s_folder / ("light_" + std::to_string(i) + ".fits"),
                               {.Index = i, .Sky = i == 4 ? 3200.0 : 800.0, .Cards = {{"DATE-LOC", "'2026-03-14T17:00:00'"}}});
        }
        WriteNightExposure(*s_folder / "zm81_0.fits",
                           {.Index = 300, .Cards = {{"OBJECT", "M 81"}, {"PIERSIDE", "West"}}});
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }

    static ProcessResult Run(std::vector<std::string> options) {
        std::vector<std::string> arguments{"report", s_folder->Path().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunProcess(HVTOOL_PATH, arguments);
    }

    static TempDir* s_folder;
};

TempDir* ReportCommand::s_folder = nullptr;

TEST_F(ReportCommand, PrintsTheFirstTargetsNightWithItsLosses) {
    const ProcessResult result = Run({"--text"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const nlohmann::json output = nlohmann::json::parse(result.Output);
    const nlohmann::json& report = output["NightReport"];
    EXPECT_EQ(report["Target"], "M 42");
    EXPECT_EQ(report["Night"], "2026-03-14");
    EXPECT_EQ(report["NightWithYear"], "Night of 14/15 Mar 2026");
    EXPECT_EQ(report["KeptFramesText"], "5 of 6");
    EXPECT_EQ(report["LostTimeText"], "5 min");
    EXPECT_EQ(report["LostCauseText"], "mostly bright sky");
    // Local 17:00 in DATE-LOC against 22:00 UTC for the first frame gives 17 - 22 = -5 hours, or
    // -300 minutes.
    EXPECT_EQ(report["UtcOffsetMinutes"], -300);
    EXPECT_EQ(report["AllNights"], "");
    // The five kept frames of one camera combine into the rig's optics; the rejected one stays out.
    const nlohmann::json& optics = output["NightOptics"];
    ASSERT_FALSE(optics.is_null());
    EXPECT_EQ(optics["Optics"]["FrameCount"], 5);
    EXPECT_EQ(optics["Nights"].size(), 1u);
    EXPECT_EQ(optics["Nights"][0]["IsCurrent"], true);
    EXPECT_EQ(optics["Notes"].back()["Title"], "Even field");
    // Asserted, not just expected: indexing a const JSON array past its end is undefined.
    ASSERT_EQ(report["Frames"].size(), 6u);
    EXPECT_EQ(report["Frames"][4]["Loss"], "BrightSky");
    EXPECT_EQ(report["Frames"][0]["Loss"], nullptr);
    EXPECT_EQ(report["Frames"][0]["Utc"], "2026-03-14T22:00:00Z");
    EXPECT_EQ(report["Losses"][0]["Text"], "Bright sky, 5 min");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(output["Text"].get<std::string>().rfind("M 42 - Night of 14/15 Mar 2026\r\n", 0), 0u);
}

TEST_F(ReportCommand, ChoosesTheTargetAndNightNamed) {
    struct Case {
        std::vector<std::string> options;
        nlohmann::json target; // null: no report
    };
    // The second case asks for M 81 on the night of the M 42 frames: the target exists but has no
    // frame then, so there is no report.
    const std::vector<Case> cases = {
        {{"--target", "M 81"}, "M 81"},
        {{"--target", "M 81", "--night", "2026-03-14"}, nullptr},
        {{"--target", "NGC 1"}, nullptr},
    };
    for (const Case& c : cases) {
        const ProcessResult result = Run(c.options);
        ASSERT_EQ(result.ExitCode, 0) << result.Errors;
        // Taken as a copy, since the parsed document is a temporary that is gone after this
        // statement. A missing NightReport and a null one both read as null here.
        const nlohmann::json report = nlohmann::json::parse(result.Output)["NightReport"];
        EXPECT_EQ(report.is_null() ? nlohmann::json(nullptr) : report["Target"], c.target) << c.options[1];
    }
}

TEST_F(ReportCommand, RefusesAMissingValue) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--night"}, "hvtool report: --night needs a value\n"},
        {{"--target"}, "hvtool report: --target needs a value\n"},
    };
    for (const auto& [options, message] : cases) {
        // The option ends the command line, after the folder, so nothing follows that could serve
        // as its value.
        const ProcessResult result = Run(options);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Errors, message);
    }
}

} // namespace
} // namespace halvorn
