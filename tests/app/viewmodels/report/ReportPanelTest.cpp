/*
 * Builds a small set of frame rows in memory and drives a ReportPanel over them through callbacks,
 * with no window behind it. The tests set the anchor and selected row on the fixture, call
 * RefreshReport, and then read the panel's texts, lists and frame index, or the calls and strings
 * the callbacks stored. Changes to a row or its result reach the panel at the next RefreshReport,
 * so a test makes its changes first and refreshes after. Share names are also checked on their own
 * through a static overload that needs no fixture.
 */
#include "viewmodels/report/ReportPanel.h"

#include "measure/FrameResult.h"
#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"

#include <QColor>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Five frames of M 94 five minutes apart, the fourth lost to cloud, and one frame of M 81; the panel's hooks write
// down what it asked of the window.
class ReportPanelTest : public ::testing::Test {
protected:
    ReportPanelTest() {
        // Index 5 is the M 81 frame and index 3 the rejected one, so the M 94 rows hold m_rows
        // indexes 0 to 4 and a report's frame index equals the row index. Start times run from
        // 02:10 to 02:35.
        for (int i = 0; i < 6; ++i) {
            auto result = std::make_shared<FrameResult>();
            result->Path = "/n/M94_" + std::to_string(i) + ".fits";
            result->ImageType = "Light Frame";
            result->Object = i == 5 ? "M 81" : "M 94";
            result->ExpTime = "300";
            result->Filter = "L";
            result->DateObs = "2024-03-15T02:" + std::to_string(10 + 5 * i) + ":00";
            result->Verdict = i == 3 ? "bad" : "good";
            result->RejectedFor = i == 3 ? IssueClass::Clouds : IssueClass::None;
            // The row and the test share one FrameResult, so a later write through SharedResult()
            // changes what the row shows without replacing the row.
            m_owned.push_back(std::make_unique<FrameRow>(result, m_look));
            m_rows.push_back(m_owned.back().get());
        }
    }

    // Each lambda reads the fixture's members when called, not when made, so a test can set
    // m_anchor or m_rows long after the panel was built. SelectRow only records the call and
    // leaves m_selected alone, so a choice made in the panel does not come back to it as the
    // list's selection.
    ReportPanel::Needs Needs() {
        return {.LightRows = [this] { return m_rows; },
                .Anchor = [this] { return m_anchor; },
                .SelectedRow = [this] { return m_selected; },
                .SelectRow = [this](FrameRow* row) { m_selectedCalls.push_back(row); },
                .OpenRow = [this](FrameRow* row) { m_opened.push_back(row); },
                .CopyText = [this](const QString& text) { m_clipboard = text; },
                .Status = [this](const QString& text, bool) { m_status = text; }};
    }

    // Declaration order matters here: m_look is built from m_night, and the rows are built with
    // m_look.
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_owned;
    // Plain pointers into m_owned. A row taken out of this list stays alive in m_owned, so
    // pointers kept elsewhere remain valid.
    std::vector<FrameRow*> m_rows;
    FrameRow* m_anchor = nullptr;
    FrameRow* m_selected = nullptr;
    std::vector<FrameRow*> m_selectedCalls;
    std::vector<FrameRow*> m_opened;
    QString m_clipboard;
    QString m_status;
    // Declared last so that the members its callbacks read exist before it and outlive it. It is
    // built before the constructor body runs, while m_rows is still empty, so nothing shows until
    // a test refreshes.
    ReportPanel m_panel{Needs()};
};

TEST_F(ReportPanelTest, NoAnchorNoReport) {
    // The rows are there but m_anchor is null, and that alone leaves the panel without a report.
    // Copying, stepping and opening must then do nothing.
    m_panel.RefreshReport();
    EXPECT_FALSE(m_panel.HasNightReport());
    EXPECT_FALSE(m_panel.HasNightOptics());
    EXPECT_EQ(m_panel.ReportFrameIndex(), -1);
    m_panel.OnShareCopyText();
    EXPECT_TRUE(m_clipboard.isEmpty());
    m_panel.StepReportFrame(1);
    m_panel.OpenReportFrame();
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(ReportPanelTest, ReportsTheAnchorsTargetOnly) {
    // The anchor is deliberately not the first row: any M 94 row must bring in all five M 94
    // frames.
    m_anchor = m_rows[1];
    m_panel.RefreshReport();
    ASSERT_TRUE(m_panel.HasNightReport());
    EXPECT_EQ(m_panel.Target(), "M 94");
    // Each frame is 300 s, or 5 min. Four kept of five gives 20 min of 25 min, and the one clouded
    // frame is the 5 min loss.
    EXPECT_EQ(m_panel.KeptFramesText(), "4 of 5");
    EXPECT_EQ(m_panel.LossLines(), QStringList{"Cloud or haze, 5 min"});
    EXPECT_EQ(m_panel.FilterLines(), QStringList{"L: 20 min of 25 min"});
    EXPECT_FALSE(m_panel.IsRefreshing());
}

// A rebuild after verdicts changed in place counts the report again; one after the rows themselves changed (a
// target renamed, a record made again, a row gone) builds it anew. Either way it reads as a fresh panel's report.
TEST_F(ReportPanelTest, ARebuildReadsAsAFreshPanelsReportWhateverChanged) {
    // The changes pile up, since nothing is undone between them: the renamed row 5 is still M 94
    // when row 4 is made again. Their order is therefore part of the test.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a verdict pass",
         [this] {
             FrameResult& result = *m_owned[1]->SharedResult();
             result.Verdict = "bad";
             result.RejectedFor = IssueClass::Soft;
             m_owned[3]->SharedResult()->Verdict = "good";
         }},
        {"a verdict set by hand",
         [this] {
             m_owned[2]->SharedResult()->Verdict = "bad";
             m_owned[2]->SetIsManual(true);
         }},
        {"a target renamed", [this] { m_owned[5]->SetTargetName("M 94"); }},
        {"a record made again",
         [this] {
             FrameResult again = m_owned[4]->Result();
             // One day later than before, which puts the frame in the following night. The record
             // is overwritten in place, so the row and its shared pointer stay the same and only
             // the contents tell of the change.
             again.DateObs = "2024-03-16T02:30:00";
             *m_owned[4]->SharedResult() = again;
         }},
        {"a row gone", [this] { m_rows.erase(m_rows.begin() + 2); }},
    };
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    for (const auto& [name, change] : changes) {
        const QString before = m_panel.ReportText();
        change();
        m_panel.RefreshReport();
        // Uses the same callbacks and so the same rows, but has no earlier report to reuse, which
        // makes it the measure for the long-lived panel.
        ReportPanel fresh(Needs());
        fresh.RefreshReport();
        // Guards the comparisons below: a change that left the report as it was would let a stale
        // panel pass them.
        EXPECT_NE(m_panel.ReportText(), before) << name;
        EXPECT_EQ(m_panel.ReportText(), fresh.ReportText()) << name;
        EXPECT_EQ(m_panel.Summary(), fresh.Summary()) << name;
        EXPECT_EQ(m_panel.LossLines(), fresh.LossLines()) << name;
        EXPECT_EQ(m_panel.FilterLines(), fresh.FilterLines()) << name;
        EXPECT_EQ(m_panel.KeptFramesText(), fresh.KeptFramesText()) << name;
    }
}

// Which frame a report chooses: the one chosen before while it is still there, else the frame list's row, else the
// first. A case with nothing chosen before is the first build.
TEST_F(ReportPanelTest, RebuildKeepsTheChosenFrame) {
    struct Case {
        int chosenBefore; // -1: none chosen yet
        int selectedRow;  // -1: none
        bool dropChosen;  // the chosen frame leaves the night before the rebuild
        int chosenAfter;
    };
    // In the fourth case frame 3 leaves and row 1 is selected, giving 1; in the fifth nothing is
    // selected, giving 0. In the last, row 5 is selected but is M 81, outside the M 94 report, so
    // the choice falls back to 0.
    const std::vector<Case> cases = {
        {-1, -1, false, 0}, {-1, 2, false, 2}, {3, 1, false, 3}, {3, 1, true, 1}, {3, -1, true, 0}, {-1, 5, false, 0},
    };
    for (const Case& c : cases) {
        ReportPanel panel(Needs());
        m_anchor = m_rows[0];
        // A selection is offered to the first build only when the case has no earlier choice;
        // otherwise it appears just before the rebuild, where it must lose to the chosen frame if
        // that is still there.
        m_selected = c.chosenBefore < 0 && c.selectedRow >= 0 ? m_rows[static_cast<std::size_t>(c.selectedRow)] : nullptr;
        panel.RefreshReport();
        if (c.chosenBefore >= 0) {
            panel.SelectReportFrame(c.chosenBefore);
        }
        if (c.dropChosen) {
            m_owned[static_cast<std::size_t>(c.chosenBefore)]->SetTargetName("Elsewhere");
        }
        m_selected = c.selectedRow >= 0 ? m_rows[static_cast<std::size_t>(c.selectedRow)] : nullptr;
        panel.RefreshReport();
        EXPECT_EQ(panel.ReportFrameIndex(), c.chosenAfter) << c.chosenBefore << " " << c.selectedRow;
        if (c.dropChosen) {
            // The rows are shared by all cases, so the target is put back before the next one.
            m_owned[static_cast<std::size_t>(c.chosenBefore)]->SetTargetName("M 94");
        }
    }
}

TEST_F(ReportPanelTest, StepsAreHeldToTheNightAndChooseTheRow) {
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    m_panel.StepReportFrame(-1);
    EXPECT_EQ(m_panel.ReportFrameIndex(), 0);
    m_panel.StepReportFrame(2);
    EXPECT_EQ(m_panel.ReportFrameIndex(), 2);
    // From index 2 a step of 10 would reach 12; it stops at 4, the last M 94 frame, and not at the
    // M 81 row after it.
    m_panel.StepReportFrame(10);
    EXPECT_EQ(m_panel.ReportFrameIndex(), 4);
    EXPECT_EQ(m_panel.ReportFramePath(), "/n/M94_4.fits");
    ASSERT_FALSE(m_selectedCalls.empty());
    EXPECT_EQ(m_selectedCalls.back(), m_rows[4]);
    m_panel.OpenReportFrame();
    EXPECT_EQ(m_opened, std::vector<FrameRow*>{m_rows[4]});
}

TEST_F(ReportPanelTest, FollowingTheFrameListDoesNotChooseBack) {
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    // Drops whatever the refresh may have recorded, so the final check covers the sync calls
    // alone.
    m_selectedCalls.clear();
    m_panel.SyncReportFrame(m_rows[3]);
    EXPECT_EQ(m_panel.ReportFrameIndex(), 3);
    EXPECT_EQ(m_panel.FrameVerdictText(), "Rejected");
    // Row 5 is not in the M 94 report, so the panel keeps the frame it had.
    m_panel.SyncReportFrame(m_rows[5]);
    EXPECT_EQ(m_panel.ReportFrameIndex(), 3);
    EXPECT_TRUE(m_selectedCalls.empty());
}

TEST_F(ReportPanelTest, OpticsCombineTheCamerasFramesWhateverTheirTarget) {
    for (const auto& row : m_owned) {
        FrameResult& result = *row->SharedResult();
        result.Measured = true;
        result.MedianFwhm = 3;
        result.NStars = 100;
        // A 3 by 3 grid, so each list needs nine entries.
        result.Field = FieldShape{.Cols = 3,
                                  .Rows = 3,
                                  .Fwhm = std::vector<double>(9, 1.0),
                                  .E1 = std::vector<double>(9, 0.0),
                                  .E2 = std::vector<double>(9, 0.0),
                                  .Count = std::vector<int>(9, 20)};
    }
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    ASSERT_TRUE(m_panel.HasNightOptics());
    EXPECT_EQ(m_panel.NightOptics()->Optics.Frames, 5); // four kept M 94 frames and the M 81 one
    // With row 5 renamed the kept frames are still five; rejecting row 0 leaves rows 1, 2, 4 and
    // 5. Four frames are too few for the optics, so the earlier result must go away.
    m_owned[5]->SetTargetName("M 94");
    m_owned[0]->SharedResult()->Verdict = "bad";
    m_panel.RefreshReport();
    EXPECT_FALSE(m_panel.HasNightOptics());
}

// The optics table's rows colour each figure: amber where the fault holds up that night (here the report's night
// is tilted, stars growing to the left), light grey otherwise.
TEST_F(ReportPanelTest, TheOpticsNightsColourATiltedNightAmber) {
    const auto field = [](bool tilted) {
        std::vector<double> sizes(9, 1.0);
        if (tilted) {
            for (int row = 0; row < 3; ++row) {
                // Cells run row by row, so row * 3 is the left column and row * 3 + 2 the right.
                // Each row reads 1.3, 1.0, 0.7, and the four corners still average 1.0, the same
                // as the centre, so only the tilt should turn amber.
                sizes[row * 3] = 1.3;
                sizes[row * 3 + 2] = 0.7;
            }
        }
        return FieldShape{.Cols = 3,
                          .Rows = 3,
                          .Fwhm = sizes,
                          .E1 = std::vector<double>(9, 0.0),
                          .E2 = std::vector<double>(9, 0.0),
                          .Count = std::vector<int>(9, 20)};
    };
    for (const auto& row : m_owned) {
        FrameResult& result = *row->SharedResult();
        result.Measured = true;
        result.MedianFwhm = 3;
        result.NStars = 100;
        result.Field = field(true);
    }
    // A night before, of the same rig, with an even field.
    for (int i = 0; i < 5; ++i) {
        // Copies the result itself, not the pointer, so the new path, date and field leave row 0
        // untouched. The copy also carries row 0's good verdict, which gives this night five kept
        // frames.
        auto result = std::make_shared<FrameResult>(*m_owned[0]->SharedResult());
        result->Path = "/n/M94_before_" + std::to_string(i) + ".fits";
        result->DateObs = "2024-03-11T02:" + std::to_string(10 + 5 * i) + ":00";
        result->Field = field(false);
        m_owned.push_back(std::make_unique<FrameRow>(result, m_look));
        m_rows.push_back(m_owned.back().get());
    }
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    const QVariantList nights = m_panel.OpticsNights();
    ASSERT_EQ(nights.size(), 2);
    const QColor amber(0xE3, 0xB3, 0x41);
    const QColor grey(0xC9, 0xD3, 0xDD);
    const QVariantMap tonight = nights[0].toMap();
    EXPECT_TRUE(tonight["IsCurrent"].toBool());
    // Both sides are compared as QColor, so the way the panel spells the colour string does not
    // matter.
    EXPECT_EQ(QColor(tonight["TiltColour"].toString()), amber) << tonight["TiltText"].toString().toStdString();
    EXPECT_EQ(QColor(tonight["EdgesColour"].toString()), grey);
    EXPECT_EQ(QColor(tonight["CornersColour"].toString()), grey);
    const QVariantMap before = nights[1].toMap();
    for (const char* key : {"TiltColour", "EdgesColour", "CornersColour"}) {
        EXPECT_EQ(QColor(before[key].toString()), grey) << key;
    }
}

TEST_F(ReportPanelTest, CopiesThePlainTextReport) {
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    m_panel.OnShareCopyText();
    // Frames taken after midnight on 15 March belong to the night that began on the 14th. Lines
    // end in CR LF, the last one included.
    EXPECT_TRUE(m_clipboard.startsWith("M 94 - Night of 14/15 Mar 2024\r\n"));
    EXPECT_TRUE(m_clipboard.endsWith("Graded with Veldrin\r\n"));
    EXPECT_EQ(m_status, "Report copied as text.");
}

TEST_F(ReportPanelTest, CopiesNothingWithoutAReport) {
    m_panel.RefreshReport();
    m_panel.OnShareCopyText();
    EXPECT_TRUE(m_clipboard.isEmpty());
    EXPECT_TRUE(m_status.isEmpty());
    // Without a report the name is the same fallback that a blank target and night give.
    EXPECT_EQ(m_panel.ShareFileName(), "night report.png");
}

TEST(ReportShareName, NamesTheCardAfterTargetAndNightInEverySystemsTerms) {
    struct Case {
        const char* Target;
        const char* Night;
        QString Name;
    };
    // Outer spaces are trimmed, and an empty part adds no separating space. Each character a file
    // system may refuse, control characters included, becomes one underscore: the tab and the 0x7f
    // in "tab\there\x7f" give "tab_here_".
    const Case cases[] = {
        {"M 94", "2025-03-26", "M 94 2025-03-26.png"},
        {"  Sh2-129 ", "", "Sh2-129.png"},
        {"NGC 7000/IC 5070", "2024-08-01", "NGC 7000_IC 5070 2024-08-01.png"},
        {"a<b>c:d\"e\\f|g?h*i", "n", "a_b_c_d_e_f_g_h_i n.png"},
        {"tab\there\x7f", "n", "tab_here_ n.png"},
        {"", "", "night report.png"},
        {"   ", "  ", "night report.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportPanel::ShareFileName(c.Target, c.Night), c.Name) << c.Target;
    }
}

TEST_F(ReportPanelTest, ListsTheChosenFramesMeasurementsInTheCardsOrder) {
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    QStringList labels;
    for (const QVariant& cell : m_panel.FrameMeasurements()) {
        labels << cell.toMap().value("Label").toString();
    }
    // Comparing whole lists checks the order as well as the labels.
    EXPECT_EQ(labels, (QStringList{"Star size", "Stars found", "Altitude", "Star brightness", "Elongation",
                                   "Halo width"}));
    ASSERT_EQ(m_panel.LossItems().size(), 1);
    // Seven characters is the length of a "#RRGGBB" colour.
    EXPECT_EQ(m_panel.LossItems()[0].toMap().value("Colour").toString().size(), 7);
    EXPECT_EQ(m_panel.FilterItems()[0].toMap().value("Filter").toString(), "L");
}

} // namespace
} // namespace halvorn::app
