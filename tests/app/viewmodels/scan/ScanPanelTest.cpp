/*
 * Checks what the scan card shows and keeps by itself: its busy state, the stored metrics switch,
 * and the progress texts with their rate and time left. The panel is built here without callbacks
 * to runs or a list. Time comes from the manual services, so the rates are exact numbers and no
 * test has to wait.
 */
#include "viewmodels/scan/ScanPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

// The panel over the settings saver and a clock the test moves.
class ScanPanelTest : public ::testing::Test {
protected:
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    ScanPanel m_panel{m_saver, m_services};
};

TEST_F(ScanPanelTest, BusyWhileAScanOrARegradeRuns) {
    QSignalSpy busy(&m_panel, &ScanPanel::IsBusyChanged);
    m_panel.SetRunning(true, true, false);
    EXPECT_TRUE(m_panel.IsBusy());
    EXPECT_FALSE(m_panel.ShowPercent()) << "no percentage while listing";
    EXPECT_TRUE(m_panel.RunningFlag()->load());
    m_panel.SetRejudging(true);
    m_panel.SetRunning(false, false, false);
    EXPECT_TRUE(m_panel.IsBusy()) << "the re-grade still runs";
    EXPECT_FALSE(m_panel.RunningFlag()->load());
    m_panel.SetRejudging(false);
    EXPECT_FALSE(m_panel.IsBusy());
    // Two changes, on at the first SetRunning and off at the last SetRejudging; the steps between
    // keep the panel busy and send no signal.
    EXPECT_EQ(busy.count(), 2);
}

TEST_F(ScanPanelTest, TheMetricsSwitchIsStoredAndTheFoldersAreNot) {
    m_panel.SetCalculateMetrics(true);
    m_panel.SetFolderPath("/night");
    m_panel.SetScanSubfolders(false);
    // Runs the posted work first, so that a save still queued is written before the settings are
    // loaded.
    m_services.RunPosted();
    const AppSettings stored = AppSettings::Load();
    EXPECT_TRUE(stored.CalculateMetrics);
    m_settings.CalculateMetrics = true;
    ScanPanel again(m_saver, m_services);
    EXPECT_TRUE(again.CalculateMetrics());
    // The second panel shares the saver but starts with no folder and with subfolders on, so
    // neither choice outlives its panel.
    EXPECT_TRUE(again.FolderPath().isEmpty());
    EXPECT_TRUE(again.ScanSubfolders());
}

TEST_F(ScanPanelTest, TheCountTakesItsRateFromTheLastSeconds) {
    m_panel.SetCalculateMetrics(true);
    m_panel.StartCounting();
    EXPECT_EQ(m_panel.Count(0, 40, 0), "Scanning 0 / 40 · 0.0 frames/s");
    EXPECT_EQ(m_panel.ScanHeadline(), "Scanning 0 of 40 frames");
    EXPECT_TRUE(m_panel.ScanDetail().isEmpty());
    m_services.Advance(4000ms);
    // 20 frames in 4 seconds give 5.0 frames/s, and the 20 still to do take 20 / 5 = 4 seconds.
    EXPECT_EQ(m_panel.Count(20, 40, 5), "Scanning 20 / 40 · 5.0 frames/s · ~4s left");
    EXPECT_EQ(m_panel.ScanDetail(), "5 from earlier scans  ·  5.0 frames/s  ·  about 4s left");
    m_panel.SetCalculateMetrics(false);
    m_services.Advance(4000ms);
    m_panel.Count(40, 40, 0);
    // Without metrics the headline speaks of headers, as the switch was turned off before this
    // count.
    EXPECT_EQ(m_panel.ScanHeadline(), "Reading headers of 40 of 40 frames");
    EXPECT_EQ(m_panel.ScanDetail(), "5.0 frames/s") << "no time left once all are done";
}

TEST(ScanPanelTimeLeft, SecondsMinutesAndHours) {
    EXPECT_EQ(ScanPanel::TimeLeft(12.4), "12s");
    EXPECT_EQ(ScanPanel::TimeLeft(247), "4m 7s");
    // 3900 seconds are 1 hour and 300 seconds; minutes after an hour get two digits, while the
    // seconds in "4m 7s" do not.
    EXPECT_EQ(ScanPanel::TimeLeft(3900), "1h 05m");
}

} // namespace
} // namespace halvorn::app
