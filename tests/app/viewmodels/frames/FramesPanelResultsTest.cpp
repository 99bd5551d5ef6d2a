/*
 * Checks what the frame list reports as rows come and go: tallies, summaries, signals, the
 * generation number and the selection. Short Frame descriptions are turned into full records by
 * Record and Records, then enter the panel as scanned rows, stored rows or opened pictures. These
 * ways in differ in whether the rows count as results at once and in how they are summed up.
 * Signal spies are created just before the step they watch, so that earlier changes don't count.
 */
#include "viewmodels/frames/FramesPanel.h"

#include "FramesPanelFixture.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/common/SettingsSaver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// One frame of a list: its kind, whether it failed, was measured, and the verdict it grades to by itself.
struct Frame {
    // The defaults describe a measured, untrailed light frame, so {"a.fits"} is enough for one
    // that grades good. Designated initialisers must follow the order of the fields.
    const char* Name;
    bool Light = true;
    bool Failed = false;
    bool Measured = true;
    bool Trailed = false;
};

FrameResult Record(const Frame& frame) {
    FrameResult result;
    result.Path = std::string("/night/") + frame.Name;
    result.ImageType = frame.Light ? "Light Frame" : "Dark Frame";
    result.Measured = frame.Measured;
    // The star numbers are filled in for unmeasured and failed frames too, so those differ by
    // their flag or error and not by zeros.
    result.NStars = 60;
    result.NShapeStars = 50;
    result.MedianFwhm = 3;
    // The one number that separates good from bad here: 0.5 is rejected by the default grading,
    // 0.02 is not.
    result.CoherentEllip = frame.Trailed ? 0.5 : 0.02;
    if (frame.Failed) {
        // Measured keeps its value, so a failed frame still claims to be measured unless its
        // description says otherwise. The error alone has to set it apart.
        result.Error = "Truncated FITS data";
    }
    return result;
}

std::vector<FrameResult> Records(const std::vector<Frame>& frames) {
    std::vector<FrameResult> records;
    for (const Frame& frame : frames) {
        records.push_back(Record(frame));
    }
    return records;
}

// The frame list as the scan's runs, the store and the opened pictures fill it, over the default grading.
class FramesPanelResultsTest : public testing::FramesPanelFixture {
protected:
    std::string SelectedName() const {
        // An empty name stands for no selection, which lets the case tables write it as "".
        const FrameRow* row = m_panel.SelectedRow();
        return row != nullptr ? row->Result().Path.substr(std::string("/night/").size()) : std::string();
    }

    FramesPanel m_panel{m_runner, PlainNeeds()};
};

TEST_F(FramesPanelResultsTest, TheTallyCountsReadableUnreadableAndUnmeasuredLightFrames) {
    m_panel.AddScannedRows(Records({{"a.fits"},
                                    {.Name = "b.fits", .Trailed = true},
                                    {.Name = "c.fits", .Failed = true},
                                    {.Name = "d.fits", .Measured = false},
                                    {.Name = "dark.fits", .Light = false}}));
    const ScanTally tally = m_panel.Tally();
    // Four lights and a dark make the five rows. Counting the lights alone, the readable ones are
    // a, b and d, so d.fits appears both there and among those without metrics.
    EXPECT_EQ(tally.Rows, 5U);
    EXPECT_EQ(tally.Readable, 3U);
    EXPECT_EQ(tally.Unreadable, 1U);
    EXPECT_EQ(tally.WithoutMetrics, 1U);
    EXPECT_EQ(tally.Bad, 1);
    // Compared with the panel's own count, so that the two ways of asking can't drift apart.
    EXPECT_EQ(tally.Good, m_panel.GoodCount());
    EXPECT_EQ(m_panel.RowPaths(), (std::vector<std::string>{"/night/a.fits", "/night/b.fits", "/night/c.fits",
                                                             "/night/d.fits", "/night/dark.fits"}));
    // An assertion that ends the test, because the next line follows the pointer.
    ASSERT_NE(m_panel.RecordOf("/night/c.fits"), nullptr);
    EXPECT_TRUE(m_panel.RecordOf("/night/c.fits")->Error.has_value());
    EXPECT_EQ(m_panel.RecordOf("/night/gone.fits"), nullptr);
}

TEST_F(FramesPanelResultsTest, AScansRowsAreResultsCountedAndSummedUp) {
    QSignalSpy results(&m_panel, &FramesPanel::HasResultsChanged);
    QSignalSpy recounted(&m_panel, &FramesPanel::Recounted);
    m_panel.AddScannedRows(Records({{"a.fits"}, {"b.fits"}}));
    EXPECT_TRUE(m_panel.HasResults());
    EXPECT_EQ(results.count(), 1);
    // Two rows arriving together cause one recount, not one each.
    EXPECT_EQ(recounted.count(), 1);
    EXPECT_EQ(m_panel.FrameCount(), 2);
    EXPECT_EQ(m_panel.ResultSummary(), "2 frames");
    m_panel.SetNameFilter("a.fits");
    // The filter stays in force for rows that arrive later: c.fits raises the total to 3, while
    // a.fits remains the only one shown.
    m_panel.AddScannedRows(Records({{"c.fits"}}));
    EXPECT_EQ(m_panel.ResultSummary(), "1 of 3 shown");
}

// A cleared list holds no results and has a new generation, so that a late drain of the run before is dropped.
TEST_F(FramesPanelResultsTest, ClearingForgetsTheResultsAndRaisesTheGeneration) {
    m_panel.AddScannedRows(Records({{"a.fits"}}));
    m_panel.SetIsDirty(true);
    // Read after the rows are in, so the difference of 1 comes from Clear alone.
    const int before = m_panel.ResultsGeneration();
    QSignalSpy results(&m_panel, &FramesPanel::HasResultsChanged);
    m_panel.Clear();
    EXPECT_FALSE(m_panel.HasResults());
    EXPECT_EQ(results.count(), 1);
    EXPECT_EQ(m_panel.ResultsGeneration(), before + 1);
    EXPECT_TRUE(m_panel.RowPaths().empty());
    EXPECT_EQ(m_panel.Tally().Rows, 0U);
}

TEST_F(FramesPanelResultsTest, StoredRowsWaitForTheirPassBeforeTheyAreResults) {
    // Unlike AddScannedRows, this puts the rows in the list without making them results.
    m_panel.InsertStoredRows(Records({{"a.fits"}, {"b.fits"}}));
    EXPECT_EQ(m_panel.AllRows().size(), 2U);
    EXPECT_FALSE(m_panel.HasResults()) << "the pass and the owner say when they are shown";
}

TEST_F(FramesPanelResultsTest, OpenedPicturesAreCountedAsPictures) {
    FrameRow* first = m_panel.ShowPictures(Records({{"p1.png"}}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Result().Path, "/night/p1.png");
    EXPECT_EQ(m_panel.ResultSummary(), "1 picture");
    EXPECT_TRUE(m_panel.HasResults());
    // Adds to the pictures already open: 1 and 2 give "3 pictures".
    m_panel.ShowPictures(Records({{"p2.png"}, {"p3.png"}}));
    EXPECT_EQ(m_panel.ResultSummary(), "3 pictures");
    // Nothing to open means there is no first row to return.
    EXPECT_EQ(m_panel.ShowPictures({}), nullptr);
}

// The rows that leave are still whole while RowsLeaving is handled, and are gone from the list by then.
TEST_F(FramesPanelResultsTest, RemovedRowsAreAnnouncedBeforeTheyGoAndTheCountsFollow) {
    m_panel.AddScannedRows(Records({{"a.fits"}, {.Name = "b.fits", .Trailed = true}, {"c.fits"}}));
    std::vector<std::string> leaving;
    std::size_t rowsWhileLeaving = 0;
    QObject::connect(&m_panel, &FramesPanel::RowsLeaving, [&](const std::vector<FrameRow*>& rows) {
        for (const FrameRow* row : rows) {
            leaving.push_back(row->Result().Path);
        }
        // Two, not three: the list has already let the row go while the handler can still read it.
        rowsWhileLeaving = m_panel.AllRows().size();
    });
    // A path without a row is passed over and isn't announced.
    m_panel.RemoveRows({"/night/b.fits", "/night/elsewhere.fits"});
    EXPECT_EQ(leaving, std::vector<std::string>{"/night/b.fits"});
    EXPECT_EQ(rowsWhileLeaving, 2U);
    EXPECT_EQ(m_panel.FrameCount(), 2);
    // b.fits was the only trailed frame, so the count of bad ones falls from 1 to 0.
    EXPECT_EQ(m_panel.BadCount(), 0);
    // The handler is still connected and appends, so the earlier name must go before the next
    // removal is judged.
    leaving.clear();
    QSignalSpy recounted(&m_panel, &FramesPanel::Recounted);
    m_panel.RemoveRows({"/night/elsewhere.fits"});
    EXPECT_TRUE(leaving.empty());
    EXPECT_EQ(recounted.count(), 0) << "nothing removed, nothing counted";
}

struct MovedCase {
    const char* Name;
    // Names of distinct frames from the three listed, since the expected count is 3 less their
    // number.
    std::vector<std::string> Moved;
    const char* SelectedBefore;
    const char* SelectedAfter;
    bool ResultsAfter;
};

void PrintTo(const MovedCase& row, std::ostream* out) {
    *out << row.Name;
}

class FramesPanelMovedTest : public FramesPanelResultsTest, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(FramesPanelMovedTest, MovedFramesLeaveAndTheSelectionPassesOn) {
    const MovedCase& row = GetParam();
    m_panel.AddScannedRows(Records({{"a.fits"}, {"b.fits"}, {"c.fits"}}));
    // A selection that is lost passes to the first shown row, so the shown rows must be in place
    // before the frames are dropped.
    m_panel.ApplyFilter();
    m_panel.SetSelectedRow(m_panel.RowOf(QString("/night/") + row.SelectedBefore));
    std::set<std::string> moved;
    for (const auto& name : row.Moved) {
        moved.insert("/night/" + name);
    }
    m_panel.DropMovedRows(moved);
    // With b.fits selected and moved, a.fits takes over; with a.fits moved and c.fits selected,
    // c.fits stays. When all three are gone, nothing is left to select.
    EXPECT_EQ(SelectedName(), row.SelectedAfter);
    EXPECT_EQ(m_panel.HasResults(), row.ResultsAfter);
    EXPECT_EQ(static_cast<std::size_t>(m_panel.FrameCount()), 3 - row.Moved.size());
}

INSTANTIATE_TEST_SUITE_P(
    FramesPanel, FramesPanelMovedTest,
    ::testing::Values(MovedCase{"TheSelectedFrameMovedPassesToTheFirstShown", {"b.fits"}, "b.fits", "a.fits", true},
                      MovedCase{"AnotherFrameMovedKeepsTheSelection", {"a.fits"}, "c.fits", "c.fits", true},
                      MovedCase{"EveryFrameMovedLeavesNoResults", {"a.fits", "b.fits", "c.fits"}, "a.fits", "", false}),
    [](const auto& info) { return std::string(info.param.Name); });

struct FirstCase {
    const char* Name;
    std::vector<Frame> Frames;
    const char* Expected;
};

void PrintTo(const FirstCase& row, std::ostream* out) {
    *out << row.Name;
}

class FramesPanelFirstTest : public FramesPanelResultsTest, public ::testing::WithParamInterface<FirstCase> {};

TEST_P(FramesPanelFirstTest, TheFirstRejectedFrameOrElseTheFirstIsSelected) {
    const FirstCase& row = GetParam();
    m_panel.InsertStoredRows(Records(row.Frames));
    // An existing selection would be kept, so it is cleared to let the panel choose.
    m_panel.SetSelectedRow(nullptr);
    m_panel.ApplyFilter();
    m_panel.SelectFirstRejectedOrFirst();
    // A frame with an error is not taken for a rejected one: b.fits is both failed and trailed in
    // one case, and a.fits is chosen as the first row.
    EXPECT_EQ(SelectedName(), row.Expected);
    // Without rows nothing is selected, and back() on the empty list would be undefined.
    if (m_panel.SelectedRow() != nullptr) {
        // The last row differs from the panel's own choice in each case with rows, for instance
        // c.fits where b.fits is the first rejected, so a selection that was replaced would be
        // noticed.
        m_panel.SetSelectedRow(m_panel.ShownRows().Items().back());
        m_panel.SelectFirstRejectedOrFirst();
        EXPECT_EQ(m_panel.SelectedRow(), m_panel.ShownRows().Items().back()) << "a selection is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(
    FramesPanel, FramesPanelFirstTest,
    ::testing::Values(FirstCase{"TheFirstRejected", {{"a.fits"}, {.Name = "b.fits", .Trailed = true}, {"c.fits"}}, "b.fits"},
                      FirstCase{"AFailedFrameIsNoRejectedOne",
                                {{"a.fits"}, {.Name = "b.fits", .Failed = true, .Trailed = true}},
                                "a.fits"},
                      FirstCase{"TheFirstWhenNoneIsRejected", {{"a.fits"}, {"b.fits"}}, "a.fits"},
                      FirstCase{"NoneWithoutRows", {}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
