#include "viewmodels/sky/SkyPanel.h"

#include "../ManualServices.h"
#include "QuietSkyNeeds.h"
#include "settings/AppSettings.h"
#include "support/SolvableSky.h"
#include "support/TempDir.h"
#include "viewmodels/common/SettingsSaver.h"
#include "workflow/FrameScan.h"
#include "workflow/PlateSolving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;
using halvorn::testing::SolvableSky;
using halvorn::testing::TempDir;

// A frame of the generated sky scanned with its header alone, selected; the rows' replacement is the test's own:
// the measured record becomes the selected frame, as the frame list makes it the selected row.
class SkyPanelMeasuring : public ::testing::Test {
protected:
    SkyPanelMeasuring() {
        m_path = SolvableSky::Shared().WriteFrame(m_folder / "Light_001.fits", "M 94").string();
        m_frame = FrameScan::DescribeFrame(m_path);
    }
    ~SkyPanelMeasuring() override { m_runner.Shutdown(); }

    void Open() { ASSERT_TRUE(m_solving->LoadFile(SolvableSky::Shared().Database())); }
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            m_services.RunBackground();
            m_services.RunPosted();
        }
    }

    TempDir m_folder;
    std::string m_path;
    ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    PanelState m_state; // nothing runs unless a test says so
    std::shared_ptr<PlateSolving> m_solving = std::make_shared<PlateSolving>();
    SelectedFrameRow m_row{m_state};
    FrameResult& m_frame = m_row.Frame();
    int m_replacements = 0;
    std::string m_focus;
    std::vector<std::string> m_chosen;
    std::vector<std::pair<QString, bool>> m_statuses;
    SkyPanel m_panel{Needs()};

private:
    SkyPanel::Needs Needs() {
        SkyPanel::Needs needs = QuietSkyNeeds(m_state, m_runner, m_saver, m_solving);
        needs.Status = [this](const QString& text, bool error) { m_statuses.emplace_back(text, error); };
        needs.ReplaceMeasured = [this](std::vector<FrameResult> measured, const std::string& focus,
                                       const std::vector<std::string>& chosen) {
            ++m_replacements;
            m_focus = focus;
            m_chosen = chosen;
            for (FrameResult& record : measured) {
                if (record.Path == m_frame.Path) {
                    m_frame = std::move(record);
                }
            }
        };
        return needs;
    }
};

TEST_F(SkyPanelMeasuring, AnnotateOnAHeaderOnlyFrameMeasuresItInPlaceAndSolvesIt) {
    Open();
    ASSERT_FALSE(m_frame.Measured);
    ASSERT_TRUE(m_panel.NeedsMeasuringForSky());
    m_panel.SetShowSky(true);
    EXPECT_TRUE(m_panel.IsMeasuringForSky());
    m_panel.MeasureShownForSky(); // a second request while one runs starts nothing
    Settle();

    EXPECT_FALSE(m_panel.IsMeasuringForSky());
    EXPECT_EQ(m_replacements, 1);
    EXPECT_EQ(m_focus, m_path);
    EXPECT_TRUE(m_chosen.empty());
    // The row is a measured row now, with its stars and its plate, not a header row with a plate on it.
    EXPECT_TRUE(m_frame.Measured);
    EXPECT_GT(m_frame.NStars, 20);
    ASSERT_TRUE(m_frame.Plate && m_frame.Plate->HasWcs());
    EXPECT_NEAR(m_frame.Plate->RaDeg, SolvableSky::CentreRaDeg, 0.05);
    EXPECT_NEAR(m_frame.Plate->DecDeg, SolvableSky::CentreDecDeg, 0.05);
    ASSERT_EQ(m_statuses.size(), 2U);
    EXPECT_EQ(m_statuses[0], std::make_pair(QString("Measuring Light_001.fits to find where it points…"), false));
    EXPECT_EQ(m_statuses[1].first,
              "Light_001.fits - " + SkyPanel::DescribeSolution(*m_frame.Plate, NumberCulture::Invariant()));
    EXPECT_FALSE(m_statuses[1].second);
    EXPECT_TRUE(m_panel.HasSkyData());
    EXPECT_TRUE(m_panel.Annotations()); // switched on: drawn as soon as the plate is there
    EXPECT_FALSE(m_panel.NeedsMeasuringForSky());
}

TEST_F(SkyPanelMeasuring, AFrameThatFindsNoSolutionKeepsItsNewMeasurementOrItsError) {
    struct Case {
        const char* Name;
        bool Database;      // a database open to solve against
        bool Damaged;       // the frame's file cut short before it is measured
        bool MeasuredAfter; // the row that replaces the old one
    };
    const std::vector<Case> cases = {
        {"no database open", false, false, true},
        {"an unreadable file", true, true, false},
    };
    for (const Case& c : cases) {
        m_frame = FrameScan::DescribeFrame(m_path);
        m_statuses.clear();
        m_replacements = 0;
        if (c.Database) {
            Open();
        } else {
            m_solving->Close();
        }
        if (c.Damaged) {
            std::filesystem::resize_file(m_path, 4000);
        }
        m_panel.MeasureShownForSky();
        Settle();
        if (c.Damaged) {
            SolvableSky::Shared().WriteFrame(m_path, "M 94");
        }
        EXPECT_EQ(m_replacements, 1) << c.Name;
        EXPECT_EQ(m_frame.Measured, c.MeasuredAfter) << c.Name;
        EXPECT_EQ(m_frame.Error.has_value(), c.Damaged) << c.Name;
        EXPECT_FALSE(m_frame.Plate && m_frame.Plate->HasWcs()) << c.Name;
        ASSERT_FALSE(m_statuses.empty()) << c.Name;
        EXPECT_EQ(m_statuses.back(),
                  std::make_pair(QString("Light_001.fits: could not tell where it points - its stars did not match "
                                         "the catalogue."),
                                 true))
            << c.Name;
        EXPECT_FALSE(m_panel.IsMeasuringForSky()) << c.Name;
    }
}

TEST_F(SkyPanelMeasuring, MeasuringInPlaceReportsProgressKeepsTheChoiceAndStopsWhenAsked) {
    Open();
    const std::string second = SolvableSky::Shared().WriteFrame(m_folder / "Light_002.fits", "M 94").string();
    std::vector<std::pair<int, int>> reports;
    std::optional<bool> finished;
    m_panel.MeasureInPlaceAsync({m_path, second, m_path}, m_path, {second, m_path},
                                [&reports](int done, int total) { reports.emplace_back(done, total); }, {}, false,
                                [&finished](bool ranToItsEnd) { finished = ranToItsEnd; });
    Settle();
    ASSERT_EQ(finished, std::optional<bool>(true));
    // The same file twice is measured once.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(m_replacements, 1);
    EXPECT_EQ(m_focus, m_path);
    EXPECT_EQ(m_chosen, (std::vector<std::string>{second, m_path}));
    EXPECT_TRUE(m_frame.Measured);

    // Stopped before it starts: nothing is measured, nothing replaced, and the caller hears it was cancelled.
    std::stop_source stop;
    stop.request_stop();
    finished.reset();
    m_panel.MeasureInPlaceAsync({second}, second, {}, {}, stop.get_token(), true,
                                [&finished](bool ranToItsEnd) { finished = ranToItsEnd; });
    Settle();
    EXPECT_EQ(finished, std::optional<bool>(false));
    EXPECT_EQ(m_replacements, 1);
}

} // namespace
} // namespace halvorn::app
