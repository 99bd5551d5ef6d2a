/*
 * Puts measured frames in place of the rows a header scan listed, and checks what must survive the
 * exchange: order, selection, hand-given verdicts and records held elsewhere. The tests fill a
 * panel with made-up records, call ReplaceMeasuredRows and watch the panel's signals while the old
 * rows leave. Grading comes later, so the state right after the call is checked first and the
 * verdict pass is run with Settle afterwards. The last test checks the contact sheet's lines in
 * the same way, for replaced and for removed rows.
 */
#include "viewmodels/frames/FramesPanel.h"

#include "FramesPanelFixture.h"

#include "stores/MeasuredHistory.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// A light frame of the night as a header-only scan lists it, or measured (then it grades good by itself).
FrameResult Light(const std::string& name, bool measured) {
    FrameResult result;
    result.Path = "/night/" + name;
    result.ImageType = "Light Frame";
    result.Measured = measured;
    result.NStars = measured ? 60 : 0;
    result.NShapeStars = measured ? 50 : 0;
    result.MedianFwhm = measured ? 3 : 0;
    result.CoherentEllip = 0.02;
    return result;
}

// Cuts the seven characters of "/night/" without looking at them, so "/night/a.fits" gives
// "a.fits"; a path shorter than the prefix would make substr throw. The order of the rows is kept,
// which the comparisons below rely on.
std::vector<std::string> Names(const std::vector<FrameRow*>& rows) {
    std::vector<std::string> names;
    for (const FrameRow* row : rows) {
        names.push_back(row->Result().Path.substr(std::string("/night/").size()));
    }
    return names;
}

// The inverse of Names: "a.fits" becomes "/night/a.fits", in the same order. A name without a row
// is turned into a path like the others.
std::vector<std::string> Paths(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back("/night/" + name);
    }
    return paths;
}

// Frames measured before a stack, put in place of their rows over a list of four frames a header scan listed.
struct ReplaceCase {
    const char* Name;
    std::vector<std::string> Measured;   // the frames measured, in the order measured; "x.fits" has no row
    std::vector<std::string> Unreadable; // of those, the ones that could not be read
    const char* Focus;                   // the frame selected when the measuring started
    std::vector<std::string> Chosen;     // the frames selected together with it
    // Both the value ReplaceMeasuredRows returns and the number of rows announced as leaving. A
    // measured frame without a row counts in neither: x.fits and a.fits measured give 1.
    int Replaced;
    // Empty when no row is selected afterwards, as when the focus was x.fits.
    const char* SelectedAfter;
    std::vector<std::string> Picked; // what the view is asked to select; empty: nothing is asked
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ReplaceCase; a
// failing case is then printed by its name.
void PrintTo(const ReplaceCase& row, std::ostream* out) {
    *out << row.Name;
}

class FramesPanelReplaceTest : public testing::FramesPanelFixture {
protected:
    // Stands before m_panel, whose callback increments it, so that it is initialised first and
    // destroyed last.
    int m_gradedNow = 0;
    // The needs refer to members of the base fixture, which are built before this panel and
    // outlive it. The history is empty, so the new frames are graded without earlier measurements.
    FramesPanel m_panel{m_runner, PlainNeeds({.History = [] { return std::make_shared<const MeasuredHistory>(); },
                                              .GradedNow = [this] { ++m_gradedNow; }})};
};

class FramesPanelReplaceCaseTest : public FramesPanelReplaceTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(FramesPanelReplaceCaseTest, MeasuredFramesTakeNewRowsInTheOldPlacesAndTheSelectionStays) {
    const ReplaceCase& row = GetParam();
    std::vector<FrameResult> listed;
    for (const char* name : {"a.fits", "b.fits", "c.fits", "d.fits"}) {
        listed.push_back(Light(name, false));
    }
    m_panel.AddScannedRows(std::move(listed));
    m_panel.ApplyFilter();
    // Copies of the lists, since the panel's own change in the call. Replaced rows may be deleted
    // by the time these pointers are used again, so from then on they are compared and never
    // followed.
    const std::vector<FrameRow*> before = m_panel.AllRows();
    const std::vector<FrameRow*> shownBefore = m_panel.ShownRows().Items();
    // For x.fits the lookup finds no row, and the case starts with nothing selected.
    m_panel.SetSelectedRow(m_panel.RowOf(QString::fromStdString("/night/" + std::string(row.Focus))));
    std::vector<FrameRow*> chosen;
    for (const std::string& path : Paths(row.Chosen)) {
        // Names without a row are skipped: x.fits, c.fits, a.fits selects c.fits and a.fits, in
        // that order.
        if (FrameRow* found = m_panel.RowOf(QString::fromStdString(path))) {
            chosen.push_back(found);
        }
    }
    m_panel.SetSelectedRows(chosen);
    // A preview on the pool holds the old record of every frame while the rows are replaced.
    std::vector<std::shared_ptr<FrameResult>> held;
    for (const FrameRow* old : before) {
        // Shares ownership of the record, so it can still be read after its row is gone.
        held.push_back(old->SharedResult());
    }
    std::vector<FrameResult> measured;
    for (const std::string& name : row.Measured) {
        FrameResult result = Light(name, true);
        if (std::ranges::find(row.Unreadable, name) != row.Unreadable.end()) {
            // An unreadable frame comes back from measuring as well, but with an error and without
            // measurements. It must still take over its row.
            result = Light(name, false);
            result.Error = "FitsError: truncated data";
        }
        measured.push_back(std::move(result));
    }
    std::vector<std::string> leaving;
    std::vector<std::string> leavingWhileStillListed;
    QObject::connect(&m_panel, &FramesPanel::RowsLeaving, [&](const std::vector<FrameRow*>& rows) {
        // The names are copied while the rows are alive; keeping the pointers for later would
        // leave them dangling. The assignment keeps the last announcement only, and its size is
        // compared with the full count below.
        leaving = Names(rows);
        for (const FrameRow* old : rows) {
            if (std::ranges::find(m_panel.AllRows(), old) != m_panel.AllRows().end()) {
                leavingWhileStillListed.push_back(old->Result().Path);
            }
        }
    });
    std::vector<std::string> picked;
    QObject::connect(&m_panel, &FramesPanel::PickRequested,
                     [&](const std::vector<FrameRow*>& rows) { picked = Names(rows); });
    QSignalSpy shown(&m_panel, &FramesPanel::VerdictsShown);

    // The selection is handed over as paths, so a frame whose row went in the meantime can still
    // be named.
    EXPECT_EQ(m_panel.ReplaceMeasuredRows(std::move(measured), "/night/" + std::string(row.Focus), Paths(row.Chosen)),
              row.Replaced);

    EXPECT_EQ(Names(m_panel.AllRows()), (std::vector<std::string>{"a.fits", "b.fits", "c.fits", "d.fits"}))
        << "path order is kept";
    EXPECT_EQ(static_cast<int>(leaving.size()), row.Replaced);
    EXPECT_TRUE(leavingWhileStillListed.empty()) << "old rows are out of every list before they go";
    for (std::size_t i = 0; i < before.size(); ++i) {
        FrameRow* now = m_panel.AllRows()[i];
        const std::string name = Names({now}).front();
        // Taken from the announced rows rather than from the table, so the signal and the actual
        // exchange are checked against each other: a row is a new object exactly when its old one
        // was announced.
        const bool replaced = std::ranges::find(leaving, name) != leaving.end();
        EXPECT_EQ(now != before[i], replaced) << name;
        const auto& shownNow = m_panel.ShownRows().Items();
        // Compares positions, not pointers. A row that isn't shown gets the list's size as its
        // position, 4 in a list of four, so it must be missing both before and after; the equal
        // sizes checked after the loop make those two numbers comparable.
        EXPECT_EQ(std::ranges::find(shownNow, now) - shownNow.begin(),
                  std::ranges::find(shownBefore, before[i]) - shownBefore.begin())
            << name << " keeps its place among the shown rows";
        EXPECT_FALSE(held[i]->Measured) << name << ": a record held elsewhere is never rewritten";
        if (replaced) {
            const bool unreadable = std::ranges::find(row.Unreadable, name) != row.Unreadable.end();
            EXPECT_EQ(now->Result().Measured, !unreadable) << name;
            EXPECT_EQ(now->Result().Error.has_value(), unreadable) << name << " shows why it could not be read";
        }
    }
    EXPECT_EQ(shownBefore.size(), m_panel.ShownRows().Items().size());
    const FrameRow* selected = m_panel.SelectedRow();
    // No selection is turned into an empty name to match SelectedAfter.
    EXPECT_EQ(selected != nullptr ? Names({m_panel.SelectedRow()}).front() : std::string(), row.SelectedAfter);
    // The focus is expected first and the others in their given order: focus b.fits among a, b, d
    // gives b, a, d. With x.fits gone as the focus, x, c, a gives c, a.
    EXPECT_EQ(picked, row.Picked);
    // Without a view the list's own multi-selection follows the new rows too.
    std::vector<std::string> chosenNow = Names(m_panel.SelectedRows());
    // The order here is that of Chosen, not that of Picked: a, b, d stays a, b, d although b.fits
    // is picked first. Without chosen frames it is empty, even though a single row is selected.
    std::vector<std::string> chosenWanted = row.Chosen;
    std::erase(chosenWanted, std::string("x.fits"));
    EXPECT_EQ(chosenNow, chosenWanted);

    // The verdict pass grades the new measurements on the pool.
    EXPECT_EQ(shown.count(), 0);
    m_services.Settle();
    // One announcement for the whole batch: three rows replaced still give 1, and none replaced
    // starts no pass.
    EXPECT_EQ(shown.count(), row.Replaced > 0 ? 1 : 0);
    EXPECT_EQ(m_gradedNow, row.Replaced > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    FramesPanel, FramesPanelReplaceCaseTest,
    ::testing::Values(
        ReplaceCase{"TheClickedFrameAloneStaysSelected", {"b.fits"}, {}, "b.fits", {}, 1, "b.fits", {}},
        ReplaceCase{"TheChosenFramesArePickedAgainTheClickedFirst",
                    {"a.fits", "b.fits", "d.fits"},
                    {},
                    "b.fits",
                    {"a.fits", "b.fits", "d.fits"},
                    3,
                    "b.fits",
                    {"b.fits", "a.fits", "d.fits"}},
        ReplaceCase{"AnUnreadableFrameGetsARowWithItsError",
                    {"c.fits", "d.fits"},
                    {"d.fits"},
                    "c.fits",
                    {"c.fits", "d.fits"},
                    2,
                    "c.fits",
                    {"c.fits", "d.fits"}},
        ReplaceCase{"AFrameWhoseRowWentIsLeftOut", {"x.fits", "a.fits"}, {}, "a.fits", {}, 1, "a.fits", {}},
        ReplaceCase{"NothingReplacedChangesNothing", {"x.fits"}, {}, "c.fits", {}, 0, "c.fits", {}},
        ReplaceCase{"AGoneFocusLeavesTheOthersPicked",
                    {"a.fits", "c.fits"},
                    {},
                    "x.fits",
                    {"x.fits", "c.fits", "a.fits"},
                    2,
                    "",
                    {"c.fits", "a.fits"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A verdict the user gave by hand outlives the new row, and the list cleared before the pass ends is left alone.
TEST_F(FramesPanelReplaceTest, TheUsersVerdictWinsAndAPassOverAClearedListChangesNothing) {
    m_panel.AddScannedRows({Light("a.fits", false), Light("b.fits", false)});
    // Given before the measurement arrives, so the new row has to take the verdict over by path.
    m_panel.RememberVerdict("/night/a.fits", "bad");
    m_panel.ReplaceMeasuredRows({Light("a.fits", true)}, "/night/a.fits", {});
    const FrameRow* replaced = m_panel.RowOf("/night/a.fits");
    ASSERT_NE(replaced, nullptr);
    // Checked before Settle: the new row carries the verdict from the start and doesn't wait for
    // the pass.
    EXPECT_EQ(replaced->Result().Verdict, "bad");
    EXPECT_TRUE(replaced->IsManual());
    m_services.Settle();
    // Looked up again instead of using the earlier pointer, which need not outlive a pass.
    EXPECT_EQ(m_panel.RowOf("/night/a.fits")->Result().Verdict, "bad") << "the pass keeps the user's verdict";

    // Created after the first pass has settled, so it counts nothing but the second one.
    QSignalSpy shown(&m_panel, &FramesPanel::VerdictsShown);
    m_panel.ReplaceMeasuredRows({Light("b.fits", true)}, "/night/b.fits", {});
    // Clears the list while the pass for b.fits is still pending; Settle then lets that pass end
    // over rows that no longer exist.
    m_panel.Clear();
    m_services.Settle();
    EXPECT_EQ(shown.count(), 0);
}

// The contact sheet's lines hold the rows themselves: rows that are replaced or removed are out of them at once,
// before they are deleted, and not only after the next turn of the event loop.
TEST_F(FramesPanelReplaceTest, RowsThatGoLeaveTheSheetsLinesAtOnce) {
    struct Case {
        const char* Name;
        bool Replace; // replaced by measured rows, else removed (a rescan)
    };
    for (const Case& row : {Case{"replaced", true}, Case{"removed", false}}) {
        SCOPED_TRACE(row.Name);
        // Both rounds share one panel, so each starts from an empty list.
        m_panel.Clear();
        m_panel.AddScannedRows({Light("a.fits", false), Light("b.fits", false), Light("c.fits", false)});
        m_panel.ApplyFilter();
        m_panel.SetView("grid");
        m_services.Settle();
        // With no lines on the sheet, the search below would find nothing and pass without proving
        // anything.
        ASSERT_FALSE(m_panel.SheetLines().empty());
        std::vector<const FrameRow*> leaving;
        const auto connection = QObject::connect(&m_panel, &FramesPanel::RowsLeaving, [&](const std::vector<FrameRow*>& rows) {
            for (const auto& line : m_panel.SheetLines()) {
                for (const FrameRow* frame : line.Frames) {
                    if (std::ranges::find(rows, frame) != rows.end()) {
                        // Collects rows that are leaving and still stand in a line, so the list
                        // must stay empty.
                        leaving.push_back(frame);
                    }
                }
            }
        });
        if (row.Replace) {
            m_panel.ReplaceMeasuredRows({Light("b.fits", true)}, "/night/b.fits", {});
        } else {
            m_panel.RemoveRows({"/night/b.fits"});
        }
        // The handler refers to this round's local vector, so it must be disconnected before the
        // round ends and the vector goes.
        QObject::disconnect(connection);
        EXPECT_TRUE(leaving.empty()) << "a sheet line still holds a row that goes";
        std::size_t framesOnSheet = 0;
        for (const auto& line : m_panel.SheetLines()) {
            framesOnSheet += line.Frames.size();
        }
        // Counted before the event loop turns: three frames when b.fits is replaced by its new
        // row, two when it is removed.
        EXPECT_EQ(framesOnSheet, row.Replace ? 3U : 2U);
        m_services.Settle();
    }
}

} // namespace
} // namespace halvorn::app
