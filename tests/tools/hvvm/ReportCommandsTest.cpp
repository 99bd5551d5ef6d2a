/*
 * Checks the night report through hvvm: its figures and text, the ribbon and gauge it paints, and
 * the card it shares. One fixture writes five synthetic frames and the other copies a real night,
 * when that data is there. Some tests ask for the report, ribbon or card once before the scan,
 * when the answer holds nulls or empty lists, and again after it. Verdicts and the selected frame
 * carry over between the commands of one call, and each command prints one line, so a line's index
 * is the command's place in the arguments.
 */
#include "HvvmOutput.h"
#include "RealNight.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

// Five one-minute frames of M 42 a minute apart, an hour ahead of universal time at the site.
class HvvmReport : public ::testing::Test {
protected:
    HvvmReport() : m_night(m_folders.Root() / "M 42") {
        fs::create_directories(m_night);
        // The minutes run from 21:01 to 21:05 as a single digit, so the loop must stay below ten.
        // DATE-LOC lies an hour after DATE-OBS, which gives the report its offset of 60 minutes.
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

    // Counts from 1, whereas the report's indices count from 0: Frame(3) is index 2.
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
    // Index 3 is selected and the step of -1 leads back to 2, and the frame list's selection
    // follows.
    EXPECT_EQ(report["ReportFrame"]["Index"], 2);
    EXPECT_EQ(report["ReportFrame"]["Path"], Frame(3).string());
    EXPECT_EQ(report["SelectedPath"], Frame(3).string());
    EXPECT_EQ(report["Text"].get<std::string>().find("Lost: Rejected by you, 1 min\r\n") != std::string::npos, true);

    EXPECT_EQ(lines[4]["Status"], "Report copied as text.");
    EXPECT_EQ(lines[4]["Clipboard"], report["Text"]);

    // Steps on from the index 2 left by the earlier report: 2 + 9 would be 11, which is held at
    // the last index, 4. With --open the view is no longer the report.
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
    // The axis reaches 40 minutes beyond the frames on both sides: 21:01 less 40 is 20:21, and the
    // last frame ends at 21:06, which plus 40 is 21:46.
    EXPECT_EQ(drawn["Start"], "2026-01-10T20:21:00Z");
    EXPECT_EQ(drawn["End"], "2026-01-10T21:46:00Z");
    ASSERT_EQ(drawn["Bars"].size(), 5U);
    EXPECT_EQ(drawn["Bars"][0]["Lanes"], 1);
    EXPECT_EQ(drawn["Hover"], nullptr); // before the first frame
    // The clock is the site's, an hour ahead: whole local hours are labelled.
    bool labelled = false;
    // In local time the axis runs from 21:21 to 22:46, so 22:00 is the one whole hour on it.
    for (const auto& tick : drawn["Ticks"]) {
        labelled = labelled || tick["Text"] == "22:00";
    }
    EXPECT_TRUE(labelled) << drawn["Ticks"].dump();
    EXPECT_TRUE(fs::is_regular_file(ribbon));
    EXPECT_FALSE(fs::exists(ribbon.string() + ".part"));
    EXPECT_TRUE(fs::is_regular_file(gauge));
    EXPECT_EQ(lines[4]["ShareFileName"], "M42 2026-01-10.png"); // the target as the frame list names it
}

// The real M 94 night of a colour camera, in the site's zone (the computer's, as the frames name none).
class HvvmRealReport : public ::testing::Test {
protected:
    HvvmRealReport() : m_night(m_folders.Root() / "M 94"), m_zone("TZ", "America/New_York") {
        fs::create_directories(m_night);
    }

    bool CopyRealNight() { return CopyM94Frames(m_night); }

    UserFolders m_folders;
    fs::path m_night;
    // Holds TZ for as long as the fixture lives, so that the hvvm process a test starts runs in
    // this zone whatever the computer's own is.
    ScopedVariable m_zone;
};

TEST_F(HvvmRealReport, TheM94NightIsDrawnInTheSitesTimeAndCameraPixels) {
    // GTEST_SKIP returns from the function it stands in, so the copy reports absent data as a bool
    // and the test body does the skipping.
    if (!CopyRealNight()) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const auto result =
        RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "report", ";", "report-ribbon", "--width", "1000"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    const auto& report = lines[1]["NightReport"];
    ASSERT_FALSE(report.is_null());
    EXPECT_EQ(report["Frames"].size(), 32U);
    // The binned plane's scale is halved back to the camera's pixels: FOCALLEN 250 mm and 2.9 µm pixels.
    EXPECT_NEAR(report["PixelScale"].get<double>(), 2.39, 0.01);
    EXPECT_NE(report["SamplingText"].get<std::string>().find("well sampled"), std::string::npos)
        << report["SamplingText"];
    // New York is four hours behind universal time while daylight saving time holds.
    EXPECT_EQ(report["UtcOffsetMinutes"], -240);

    const auto& ribbon = lines[2];
    ASSERT_EQ(ribbon["Bars"].size(), 32U);
    ASSERT_FALSE(ribbon["Scale"].is_null());
    ASSERT_EQ(ribbon["Twilight"].size(), 1U);
    EXPECT_EQ(ribbon["Twilight"][0]["Kind"], "dusk");
    EXPECT_EQ(ribbon["Twilight"][0]["Text"], "Astronomical dusk 20:57");
    EXPECT_EQ(ribbon["AltitudeText"], "M94 45° up");
    EXPECT_TRUE(ribbon["Meridian"].empty()); // it culminates after the night's frames
}

TEST_F(HvvmReport, RendersSavesAndCopiesTheCard) {
    const fs::path card = m_folders.Root() / "card.png";
    const fs::path saved = m_folders.Root() / "saved.png";
    const fs::path nowhere = m_folders.Root() / "missing" / "card.png";
    const auto result = RunProcess(HVVM_PATH, {"share-card", ";", "scan", m_night.string(), ";", "share-card",
                                               "--png", card.string(), ";", "share-save", saved.string(), ";",
                                               "share-save", nowhere.string(), ";", "share-copy-image"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0]["Width"], nullptr);
    EXPECT_EQ(lines[2]["Width"], 2400);
    // The picture is twice the laid-out height, with a fraction of a pixel rounded up: a layout of
    // 700.3 would give 1401.
    EXPECT_EQ(lines[2]["Height"].get<int>(), static_cast<int>(std::ceil(2 * lines[2]["LaidOutHeight"].get<double>())));
    EXPECT_EQ(lines[2]["Blocks"]["Tiles"].size(), 3U); // no pixel scale, so no arcsecond sizes: no fourth tile
    EXPECT_TRUE(fs::is_regular_file(card));
    EXPECT_EQ(lines[3]["Status"], "Report saved as saved.png.");
    EXPECT_EQ(lines[3]["IsError"], false);
    EXPECT_TRUE(fs::is_regular_file(saved));
    EXPECT_FALSE(fs::exists(saved.string() + ".part"));
    // The folder "missing" is never made, so this save fails. Only the status and the error flag
    // tell of it: the exit code stays 0 and the copy after it still runs.
    EXPECT_TRUE(lines[4]["Status"].get<std::string>().starts_with("Could not save the report ")) << lines[4];
    EXPECT_EQ(lines[4]["IsError"], true);
    EXPECT_EQ(lines[5]["Status"], "Report image copied - paste it into a post or a message.");
    EXPECT_EQ(lines[5]["ClipboardWidth"], 2400);
}

TEST_F(HvvmReport, RefusesAnUnreadableCount) {
    // No scan comes first: a count that is not a number gets the usage text and exit code 1, not
    // the null report that a plain "report" gives.
    const auto result = RunProcess(HVVM_PATH, {"report", "--select", "two"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("usage: hvvm report"), std::string::npos) << result.Errors;
}

} // namespace
} // namespace halvorn::testing
