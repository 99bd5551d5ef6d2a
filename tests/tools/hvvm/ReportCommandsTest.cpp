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

// Five one-minute frames of M 42 a minute apart, an hour ahead of universal time at the site.
class HvvmReport : public ::testing::Test {
protected:
    HvvmReport() : m_night(m_folders.Root() / "M 42") {
        fs::create_directories(m_night);
        for (int i = 1; i <= 5; ++i) {
            FitsHeader cards = MakeCaseInsensitiveHeader();
            cards["OBJECT"] = "M 42";
            cards["FILTER"] = "L";
            cards["EXPTIME"] = "60";
            cards["DATE-OBS"] = "2026-01-10T21:0" + std::to_string(i) + ":00";
            cards["DATE-LOC"] = "2026-01-10T22:0" + std::to_string(i) + ":00";
            WriteSmallLight(Frame(i), static_cast<std::uint64_t>(i), {}, cards);
        }
    }

    fs::path Frame(int i) const { return m_night / ("light_000" + std::to_string(i) + ".fits"); }

    UserFolders m_folders;
    fs::path m_night;
};

TEST_F(HvvmReport, ReportsTheNightChoosesAFrameAndCopiesTheText) {
    const auto result = RunProcess(HVVM_PATH, {"report", ";", "scan", m_night.string(), ";", "verdict",
                                               Frame(2).string(), "bad", ";", "report", "--select", "3", "--step",
                                               "-1", "--text", ";", "share-text", ";", "report", "--step", "9", "--open"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0]["NightReport"], nullptr);
    EXPECT_EQ(lines[0]["ViewMode"], "report");

    const auto& report = lines[3];
    ASSERT_FALSE(report["NightReport"].is_null());
    EXPECT_EQ(report["NightReport"]["KeptFramesText"], "4 of 5");
    EXPECT_EQ(report["NightReport"]["Night"], "2026-01-10");
    EXPECT_EQ(report["NightReport"]["UtcOffsetMinutes"], 60);
    EXPECT_EQ(report["NightReport"]["Frames"][1]["Loss"], "Manual");
    EXPECT_EQ(report["ReportFrame"]["Index"], 2);
    EXPECT_EQ(report["ReportFrame"]["Path"], Frame(3).string());
    EXPECT_EQ(report["SelectedPath"], Frame(3).string());
    EXPECT_EQ(report["Text"].get<std::string>().find("Lost: Rejected by you, 1 min\r\n") != std::string::npos, true);

    EXPECT_EQ(lines[4]["Status"], "Report copied as text.");
    EXPECT_EQ(lines[4]["Clipboard"], report["Text"]);

    EXPECT_EQ(lines[5]["ReportFrame"]["Index"], 4);
    EXPECT_EQ(lines[5]["SelectedPath"], Frame(5).string());
    EXPECT_EQ(lines[5]["ViewMode"], "other");
}

TEST_F(HvvmReport, PaintsTheRibbonAndChartsOfTheNight) {
    const fs::path ribbon = m_folders.Root() / "ribbon.png";
    const fs::path gauge = m_folders.Root() / "gauge.png";
    const auto result = RunProcess(HVVM_PATH, {"report-ribbon", ";", "scan", m_night.string(), ";", "report-ribbon",
                                               "--width", "600", "--png", ribbon.string(), "--hover", "10", "150", ";",
                                               "report-chart", "gauge", "--png", gauge.string(), ";", "share-name"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0]["Start"], nullptr);
    EXPECT_TRUE(lines[0]["Bars"].empty());

    const auto& drawn = lines[2];
    EXPECT_EQ(drawn["Start"], "2026-01-10T20:21:00Z");
    EXPECT_EQ(drawn["End"], "2026-01-10T21:46:00Z");
    ASSERT_EQ(drawn["Bars"].size(), 5U);
    EXPECT_EQ(drawn["Bars"][0]["Lanes"], 1);
    EXPECT_EQ(drawn["Hover"], nullptr); // before the first frame
    // The clock is the site's, an hour ahead: whole local hours are labelled.
    bool labelled = false;
    for (const auto& tick : drawn["Ticks"]) {
        labelled = labelled || tick["Text"] == "22:00";
    }
    EXPECT_TRUE(labelled) << drawn["Ticks"].dump();
    EXPECT_TRUE(fs::is_regular_file(ribbon));
    EXPECT_FALSE(fs::exists(ribbon.string() + ".part"));
    EXPECT_TRUE(fs::is_regular_file(gauge));
    EXPECT_EQ(lines[4]["ShareFileName"], "M42 2026-01-10.png"); // the target as the frame list names it
}

TEST_F(HvvmReport, RefusesAnUnreadableCount) {
    const auto result = RunProcess(HVVM_PATH, {"report", "--select", "two"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("usage: hvvm report"), std::string::npos) << result.Errors;
}

} // namespace
} // namespace halvorn::testing
