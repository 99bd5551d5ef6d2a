/*
 * Drives a frame list panel through rows, filters, views and selection, and reads back its lists,
 * counts and signals. A record given to InsertRow or InsertRows becomes a graded row that the
 * panel keeps in path order; the filters cut that full list down to the shown rows, and the grid
 * cuts the shown rows into lines of tiles. The selection moves along as rows arrive, are hidden,
 * detached or cleared. A signal spy counts from where it is created, so its place among the calls
 * is part of the check. The grid's lines are rebuilt in posted work, which waits for RunPosted.
 */
#include "viewmodels/frames/FramesPanel.h"

#include "FramesPanelFixture.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameImages.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/SummaryGroup.h"
#include "viewmodels/common/SummaryPick.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

// A measured light frame that grades good by itself, or rejected for trailed stars.
FrameResult Light(const std::string& path, bool trailed = false) {
    // Verdict stays empty here: the tests that insert such a record find it graded by the panel.
    // Between the two kinds only CoherentEllip differs, 0.02 against 0.5, so a rejection comes
    // from that value alone.
    FrameResult result;
    result.Path = path;
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.NStars = 60;
    result.NShapeStars = 50;
    result.MedianFwhm = 3;
    result.CoherentEllip = trailed ? 0.5 : 0.02;
    result.Filter = "Ha";
    result.ExpTime = "300";
    return result;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the content.
std::vector<std::string> Paths(const std::vector<FrameRow*>& rows) {
    std::vector<std::string> paths;
    for (const FrameRow* row : rows) {
        paths.push_back(row->Result().Path);
    }
    return paths;
}

// The frame list on its own: the default grading, no rail node, target names as found, results present.
class FramesPanelTest : public testing::FramesPanelFixture {
protected:
    FramesPanelTest() { m_panel.SetHasResults(true); }

    FramesPanel m_panel{m_runner, PlainNeeds()};
    // Declared after the panel because it takes the panel's model, and so it is also destroyed
    // first. In Fatal mode a model change that breaks the rules of QAbstractItemModel ends the run
    // at once, in whichever test it happens.
    QAbstractItemModelTester m_tester{m_panel.RowsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FramesPanelTest, CountsGoodFramesReadWithoutErrorAndEveryRejectedOne) {
    struct Frame {
        const char* Verdict;
        bool Failed;
    };
    // The counts below follow from these five: one good frame, as the second good one has an
    // error; two bad ones, with or without an error; and the frame without a verdict adds to the
    // total of 5 alone.
    const std::vector<Frame> frames{{"good", false}, {"good", true}, {"bad", false}, {"bad", true}, {"", false}};
    const FrameRowLook look(m_night);
    // Count takes plain pointers to rows that were not inserted into the panel, so this vector has
    // to keep them alive for as long as they are counted.
    std::vector<std::unique_ptr<FrameRow>> owned;
    std::vector<FrameRow*> rows;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        auto result = std::make_shared<FrameResult>();
        result->Path = "/n/f" + std::to_string(i) + ".fits";
        result->ImageType = "Light Frame";
        result->Verdict = frames[i].Verdict;
        if (frames[i].Failed) {
            result->Error = "Truncated FITS data";
        }
        owned.push_back(std::make_unique<FrameRow>(result, look));
        rows.push_back(owned.back().get());
    }
    QSignalSpy good(&m_panel, &FramesPanel::GoodCountChanged);
    m_panel.Count(rows);
    EXPECT_EQ(m_panel.FrameCount(), 5);
    EXPECT_EQ(m_panel.GoodCount(), 1);
    EXPECT_EQ(m_panel.BadCount(), 2);
    EXPECT_TRUE(m_panel.HasGood());
    EXPECT_TRUE(m_panel.HasRejected());
    m_panel.Count(rows);
    EXPECT_EQ(good.count(), 1) << "the same counts again announce nothing";
    m_panel.Count({});
    EXPECT_FALSE(m_panel.HasGood());
    EXPECT_FALSE(m_panel.HasRejected());
    EXPECT_EQ(m_panel.FrameCount(), 0);
}

TEST_F(FramesPanelTest, RowsArriveInPathOrderAndCalibrationFramesAreNotShown) {
    m_panel.InsertRow(Light("/n/c.fits"));
    m_panel.InsertRow(Light("/n/a.fits"));
    // The name sorts between the two lights. The dark therefore lands in the middle of the full
    // list, at index 1, while the shown rows and the light rows pass over it.
    FrameResult dark = Light("/n/b_dark.fits");
    dark.ImageType = "Dark Frame";
    m_panel.InsertRow(dark);
    EXPECT_EQ(Paths(m_panel.AllRows()), (std::vector<std::string>{"/n/a.fits", "/n/b_dark.fits", "/n/c.fits"}));
    EXPECT_EQ(Paths(m_panel.ShownRows().Items()), (std::vector<std::string>{"/n/a.fits", "/n/c.fits"}));
    EXPECT_EQ(m_panel.RowOf("/n/b_dark.fits"), m_panel.AllRows()[1]);
    EXPECT_EQ(m_panel.RowOf("/n/missing.fits"), nullptr);
    EXPECT_EQ(m_panel.LightRows().size(), 2u);
}

TEST_F(FramesPanelTest, TheFirstRejectedFrameIsSelectedAndTheFilterKeepsOrMovesTheSelection) {
    m_panel.InsertRow(Light("/n/a.fits"));
    // A good frame does not select itself on arrival; the first rejected one does, and the second
    // rejected one, c.fits, leaves that selection alone.
    EXPECT_EQ(m_panel.SelectedRow(), nullptr);
    FrameRow* trailed = m_panel.InsertRow(Light("/n/b.fits", true));
    m_panel.InsertRow(Light("/n/c.fits", true));
    m_panel.Count(m_panel.AllRows());
    EXPECT_EQ(m_panel.SelectedRow(), trailed);
    EXPECT_TRUE(trailed->IsSelected());
    EXPECT_TRUE(m_panel.HasSelection());
    EXPECT_TRUE(m_panel.HasSelectedReasons());
    EXPECT_EQ(m_panel.GoodCount(), 1);
    EXPECT_EQ(m_panel.BadCount(), 2);

    // Created after the inserts, so the one reset it counts belongs to the change of filter.
    QSignalSpy resets(m_panel.RowsModel(), &QAbstractItemModel::modelReset);
    m_panel.SetFilter("bad");
    EXPECT_TRUE(m_panel.FilterRejected());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m_panel.ResultSummary(), "2 of 3 shown");
    EXPECT_EQ(m_panel.SelectedRow(), trailed);

    // The selected row is hidden by this filter, so the selection moves to a.fits, the one row
    // still shown, and the old row loses its mark.
    m_panel.SetFilter("good");
    EXPECT_EQ(m_panel.ResultSummary(), "1 of 3 shown");
    EXPECT_EQ(m_panel.SelectedRow()->Result().Path, "/n/a.fits");
    EXPECT_FALSE(trailed->IsSelected());

    m_panel.SetFilter("");
    // The name filter ignores the spaces around the text and its case: " C.F " finds "c.fits" by
    // "c.f", which neither a.fits nor b.fits contains.
    m_panel.SetNameFilter(" C.F ");
    EXPECT_EQ(Paths(m_panel.ShownRows().Items()), (std::vector<std::string>{"/n/c.fits"}));
    m_panel.SetNameFilter("");
    EXPECT_EQ(m_panel.ResultSummary(), "3 frames");
}

TEST_F(FramesPanelTest, ABatchLandsInOrderSelectsItsFirstRejectedFrameAndAnUnchangedFilterResetsNothing) {
    m_panel.InsertRow(Light("/n/b.fits"));
    QSignalSpy inserted(m_panel.RowsModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(m_panel.RowsModel(), &QAbstractItemModel::modelReset);
    std::vector<FrameResult> batch;
    // Given out of order on purpose, around the b.fits already listed. Sorted in, a.fits goes
    // before it and c, d and e form one run behind it, which makes two insert signals for four
    // rows. Only c.fits is trailed.
    for (const char* path : {"/n/d.fits", "/n/a.fits", "/n/c.fits", "/n/e.fits"}) {
        batch.push_back(Light(path, std::string(path) == "/n/c.fits"));
    }
    m_panel.InsertRows(std::move(batch));
    EXPECT_EQ(Paths(m_panel.AllRows()),
              (std::vector<std::string>{"/n/a.fits", "/n/b.fits", "/n/c.fits", "/n/d.fits", "/n/e.fits"}));
    EXPECT_EQ(Paths(m_panel.ShownRows().Items()), Paths(m_panel.AllRows()));
    EXPECT_EQ(inserted.count(), 2) << "a before b, c to e after it";
    ASSERT_NE(m_panel.SelectedRow(), nullptr);
    EXPECT_EQ(m_panel.SelectedRow()->Result().Path, "/n/c.fits");
    // The filter yields the same rows as before, so the model must not reset; a reset would make
    // attached views drop their state for nothing.
    m_panel.ApplyFilter();
    EXPECT_EQ(resets.count(), 0);
    m_panel.SetFilter("bad");
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(Paths(m_panel.ShownRows().Items()), std::vector<std::string>{"/n/c.fits"});
}

TEST_F(FramesPanelTest, AVerdictFilterIsAppliedOnceWhetherOrNotItsListenerFiltered) {
    m_panel.InsertRow(Light("/n/a.fits"));
    m_panel.InsertRow(Light("/n/b.fits", true));
    struct Case {
        const char* Name;
        bool ListenerFilters;
    };
    for (const Case& c : {Case{"nobody filters on the change", false}, Case{"the rail filters on it", true}}) {
        SCOPED_TRACE(c.Name);
        // Serves as the context of the connection, so the connection ends with it at the end of
        // the round and cannot filter in a later one.
        QObject listener;
        if (c.ListenerFilters) {
            QObject::connect(&m_panel, &FramesPanel::VerdictFilterChanged, &listener,
                             [this] { m_panel.ApplyFilter(); });
        }
        // The panel counts its passes from the start, so the difference to this value is what one
        // SetFilter costs.
        const int before = m_panel.FilterPasses();
        // Picks the value that is not set, so each round is a real change: "bad" in the first,
        // "all" in the second. When the listener has already filtered during the signal, SetFilter
        // must not filter a second time.
        m_panel.SetFilter(m_panel.FilterRejected() ? "all" : "bad");
        EXPECT_EQ(m_panel.FilterPasses() - before, 1);
    }
}

TEST_F(FramesPanelTest, ViewerModeShowsFileNamesAndTheListNamesLeaveOutWhatAllShare) {
    FrameResult first = Light("/n/M31_0001.fits");
    first.DateObs = "2024-09-01T22:14:05";
    FrameResult second = Light("/n/M31_0002.fits");
    second.DateObs = "2024-09-01T22:19:05";
    FrameRow* row = m_panel.InsertRow(first);
    m_panel.InsertRow(second);
    m_panel.ApplyFilter();
    // Both frames have the same filter and exposure, so these move to the common text and the row
    // keeps what tells it apart: the number 0001 from its file name and the time 22:14 from its
    // DateObs.
    EXPECT_EQ(m_panel.ListCommon(), "Ha · 300s");
    EXPECT_EQ(row->ListName(), "#0001 · 22:14");

    QSignalSpy names(row, &FrameRow::ListNameChanged);
    QSignalSpy viewer(&m_panel, &FramesPanel::ViewerModeChanged);
    // Viewer mode puts the whole file name back on the row, so nothing is left out any more and
    // the common text becomes empty.
    m_panel.SetViewerMode(true);
    EXPECT_EQ(viewer.count(), 1);
    EXPECT_EQ(row->ListName(), "M31_0001.fits");
    EXPECT_FALSE(row->HasListMark());
    EXPECT_EQ(m_panel.ListCommon(), "");
    // At least one, since how often the row announces its new name is not fixed here.
    EXPECT_GE(names.count(), 1);
}

TEST_F(FramesPanelTest, TheGridCutsTheShownRowsIntoLinesOnceForManyChanges) {
    // Zero columns are raised to 1, as a line without a tile could hold no frame.
    m_panel.SetSheetColumns(0);
    EXPECT_EQ(m_panel.SheetColumns(), 1);
    m_panel.SetSheetColumns(2);
    m_panel.SetView("grid");
    EXPECT_TRUE(m_panel.IsGridView());
    QSignalSpy resets(m_panel.SheetRowsModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(m_panel.SheetRowsModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(m_panel.SheetRowsModel(), &QAbstractItemModel::rowsRemoved);
    // At two columns the five rows make three lines: a and b, c and d, and e alone.
    for (const char* path : {"/n/a.fits", "/n/b.fits", "/n/c.fits", "/n/d.fits", "/n/e.fits"}) {
        m_panel.InsertRow(Light(path));
    }
    // The inserts above leave the cutting to posted work. Running it here, after all five, is what
    // lets a single insert signal cover them.
    m_services.RunPosted();
    // One change for the five rows, and the sheet's lines are inserted, not the whole sheet reset.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count(), 1);

    // A row added at the end changes the last line alone: the first two stay as they are.
    m_panel.InsertRow(Light("/n/f.fits"));
    m_services.RunPosted();
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(removes.count(), 1);
    // Argument 1 of rowsRemoved is the first removed index. Index 2 is the line that held e.fits
    // alone; it is taken out and inserted again with e and f, which brings the inserts to two.
    EXPECT_EQ(removes[0][1].toInt(), 2);
    EXPECT_EQ(inserts.count(), 2);
    ASSERT_EQ(m_panel.SheetLines().size(), 3u);
    EXPECT_EQ(m_panel.SheetLines()[2].Frames.size(), 2u);
    EXPECT_EQ(m_panel.SheetLineOf(m_panel.RowOf("/n/d.fits")), 1);

    // The lines exist for the grid alone and are dropped when another view is chosen.
    m_panel.SetView("table");
    EXPECT_TRUE(m_panel.SheetLines().empty());
    // A name that is no known view falls back to the single view.
    m_panel.SetView("anything");
    EXPECT_TRUE(m_panel.IsSingleView());
}

TEST_F(FramesPanelTest, ChoosingAViewIsAnnouncedEvenWhenItIsShownAlready) {
    QSignalSpy chosen(&m_panel, &FramesPanel::ViewChosen);
    QSignalSpy changed(&m_panel, &FramesPanel::ViewModeChanged);
    m_panel.SetView("table");
    // Taken between the two calls, so the second choice is measured by itself: it must add one
    // ViewChosen, while ViewModeChanged stays at the one real change.
    const int first = chosen.count();
    m_panel.SetView("table");
    EXPECT_GE(first, 1);
    EXPECT_EQ(chosen.count(), first + 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(FramesPanelTest, TheDirectionToggleShowsTheArrowOfTheHeadersMark) {
    struct Case {
        bool Descending;
        const char* Arrow;
    };
    // Goes down, up and down again, so the text is checked for changes in both directions.
    for (const Case& c : {Case{true, "↓"}, Case{false, "↑"}, Case{true, "↓"}}) {
        m_panel.SetSortDescending(c.Descending);
        EXPECT_EQ(m_panel.SortDirectionText(), QString::fromUtf8(c.Arrow)) << "descending " << c.Descending;
    }
}

TEST_F(FramesPanelTest, AFrameToSelectAgainIsSelectedWhenItsRowIsBack) {
    struct Case {
        const char* Name;
        bool ChosenMeanwhile; // the user picks another row before the wanted one is back
        const char* Selected;
    };
    for (const Case& c : {Case{"the wanted row comes back", false, "/n/c.fits"},
                          Case{"another row was chosen first", true, "/n/a.fits"}}) {
        SCOPED_TRACE(c.Name);
        // Both rounds use the same panel, so the rows and the selection of the round before have
        // to go first.
        m_panel.Clear();
        m_panel.SelectWhenListed("/n/c.fits");
        m_panel.InsertRow(Light("/n/b.fits", true));
        EXPECT_EQ(m_panel.SelectedRow(), nullptr) << "no rejected frame is picked while the wanted one is awaited";
        FrameRow* a = m_panel.InsertRow(Light("/n/a.fits"));
        if (c.ChosenMeanwhile) {
            // A choice by the user ends the wait: c.fits still arrives afterwards but does not
            // take the selection away from a.fits.
            m_panel.SetSelectedRow(a);
        }
        m_panel.InsertRow(Light("/n/c.fits"));
        // The awaited row is checked after this pass, when the shown rows are settled.
        m_panel.ApplyFilter();
        ASSERT_NE(m_panel.SelectedRow(), nullptr);
        EXPECT_EQ(m_panel.SelectedRow()->Result().Path, c.Selected);
    }
}

TEST_F(FramesPanelTest, AFrameToSelectAgainThatIsHiddenIsSelectedOnceItIsShown) {
    m_panel.SetFilter("bad");
    m_panel.SelectWhenListed("/n/a.fits");
    // The frame grades good and the filter shows rejected ones, so its row exists but is hidden.
    // The wait goes on past the insert and ends when the filter lets the row through.
    m_panel.InsertRow(Light("/n/a.fits"));
    EXPECT_EQ(m_panel.SelectedRow(), nullptr);
    m_panel.SetFilter("all");
    ASSERT_NE(m_panel.SelectedRow(), nullptr);
    EXPECT_EQ(m_panel.SelectedRow()->Result().Path, "/n/a.fits");
}

TEST_F(FramesPanelTest, DetachedRowsLeaveEveryListAndTheSelection) {
    m_panel.InsertRow(Light("/n/a.fits"));
    FrameRow* gone = m_panel.InsertRow(Light("/n/b.fits", true));
    m_panel.InsertRow(Light("/n/c.fits"));
    // The first row of the list becomes the selected row, so detaching it tests both the single
    // and the multiple selection.
    m_panel.SetSelectedRows({gone, m_panel.RowOf("/n/c.fits")});
    ASSERT_EQ(m_panel.SelectedRow(), gone);
    // A path without a row is passed over, and the result holds just the rows that were found.
    const std::vector<FrameRow*> removed = m_panel.DetachRows({"/n/b.fits", "/n/missing.fits"});
    ASSERT_EQ(removed, std::vector<FrameRow*>{gone});
    EXPECT_EQ(Paths(m_panel.AllRows()), (std::vector<std::string>{"/n/a.fits", "/n/c.fits"}));
    EXPECT_EQ(Paths(m_panel.ShownRows().Items()), (std::vector<std::string>{"/n/a.fits", "/n/c.fits"}));
    EXPECT_EQ(Paths(m_panel.SelectedRows()), (std::vector<std::string>{"/n/c.fits"}));
    EXPECT_EQ(m_panel.SelectedRow(), nullptr);
    // DetachRows hands its rows over to the caller, who has to delete them.
    delete gone;
}

TEST_F(FramesPanelTest, TheUsersVerdictMarksTheRowUntilItIsForgotten) {
    FrameRow* row = m_panel.InsertRow(Light("/n/a.fits"));
    // The verdict is remembered by path and not on the row, which changes only when
    // ApplyManualVerdict is called with it.
    m_panel.RememberVerdict("/n/a.fits", "bad");
    EXPECT_TRUE(m_panel.ApplyManualVerdict(*row));
    EXPECT_EQ(row->Result().Verdict, "bad");
    EXPECT_EQ(row->Result().Reasons, std::vector<std::string>{"rejected by you"});
    EXPECT_TRUE(row->IsManual());
    EXPECT_TRUE(m_panel.ApplyManualVerdict(*row));
    EXPECT_EQ(row->Result().Reasons.size(), 1u) << "applied again, the mark is written once";
    // An empty verdict forgets the path. Applying then returns false and takes the reason and the
    // manual mark off the row again.
    m_panel.RememberVerdict("/n/a.fits", "");
    EXPECT_FALSE(m_panel.ApplyManualVerdict(*row));
    EXPECT_TRUE(row->Result().Reasons.empty());
    EXPECT_FALSE(row->IsManual());
}

TEST_F(FramesPanelTest, ASummaryPickNarrowsTheListToItsFramesInTheGrid) {
    FrameRow* a = m_panel.InsertRow(Light("/n/a.fits"));
    m_panel.InsertRow(Light("/n/b.fits", true));
    FrameRow* c = m_panel.InsertRow(Light("/n/c.fits"));
    m_panel.SetFilter("bad");
    const SummaryGroup group;
    QSignalSpy focus(&m_panel, &FramesPanel::FocusChanged);
    // The pick names c before a, yet the shown rows keep path order and the first of them, a.fits,
    // is selected. Both are good, so the "bad" filter set above would have hidden them.
    m_panel.Focus(SummaryPick{.Group = &group, .Kind = "kept", .Frames = {c, a}});
    EXPECT_EQ(focus.count(), 1);
    EXPECT_TRUE(m_panel.HasFocus());
    EXPECT_TRUE(m_panel.FilterAll()) << "the pick shows every verdict it holds";
    EXPECT_TRUE(m_panel.IsGridView());
    EXPECT_EQ(Paths(m_panel.ShownRows().Items()), (std::vector<std::string>{"/n/a.fits", "/n/c.fits"}));
    EXPECT_EQ(m_panel.SelectedRow(), a);

    m_panel.BackToSummary();
    EXPECT_FALSE(m_panel.HasFocus());
    EXPECT_TRUE(m_panel.IsSummaryView());
    // All three rows are back, the rejected one too: leaving the pick does not bring the earlier
    // "bad" filter back.
    EXPECT_EQ(m_panel.ShownRows().Count(), 3);
    m_panel.Focus(SummaryPick{.Group = &group});
    EXPECT_FALSE(m_panel.HasFocus()) << "an empty pick narrows nothing";
}

TEST_F(FramesPanelTest, ClearingForgetsRowsSelectionPickAndCounts) {
    FrameRow* row = m_panel.InsertRow(Light("/n/a.fits", true));
    m_panel.Count(m_panel.AllRows());
    const SummaryGroup group;
    m_panel.Focus(SummaryPick{.Group = &group, .Frames = {row}});
    // The rejected row was selected before this point, so the one change counted is the loss of
    // the selection in Clear.
    QSignalSpy selection(&m_panel, &FramesPanel::SelectedRowChanged);
    m_panel.Clear();
    EXPECT_TRUE(m_panel.AllRows().empty());
    EXPECT_EQ(m_panel.ShownRows().Count(), 0);
    EXPECT_TRUE(m_panel.SheetLines().empty());
    EXPECT_EQ(m_panel.SelectedRow(), nullptr);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_FALSE(m_panel.HasFocus());
    EXPECT_EQ(m_panel.FrameCount(), 0);
    EXPECT_EQ(m_panel.BadCount(), 0);
    EXPECT_EQ(m_panel.ResultSummary(), "");
}

TEST(FramesPanelSheet, ALineHoldsAsManyTilesAsItsWidthHasRoomForAndAtLeastOne) {
    // A second tile fits from 418 on, which is 216 + 202, and 417 still gives one. 1024 is 216 + 4
    // × 202 and gives five, while 838 lies between the steps for four and five. Widths too small
    // for a tile, negative ones and NaN give one column; NaN needs care because its conversion to
    // int is undefined.
    const std::pair<double, int> cases[] = {{216, 1}, {417, 1}, {418, 2}, {838, 4}, {215, 1}, {100, 1}, {-5, 1},
                                            {std::nan(""), 1}, {1024, 5}};
    for (const auto& [width, columns] : cases) {
        EXPECT_EQ(FramesPanel::SheetColumnsFor(width), columns) << width;
    }
}

TEST_F(FramesPanelTest, TheSheetSwitchesAreKeptInTheSettings) {
    QSignalSpy detail(&m_panel, &FramesPanel::SheetDetailChanged);
    QSignalSpy stretch(&m_panel, &FramesPanel::SessionStretchChanged);
    // The first two changes go through the commands with the word as argument, the later two
    // through the setters, and the same state must answer to both.
    m_panel.SetSheetContentCommand()->Run(QStringLiteral("detail"));
    m_panel.SetStretchCommand()->Run(QStringLiteral("session"));
    EXPECT_TRUE(m_panel.SheetDetail());
    EXPECT_TRUE(m_panel.SessionStretch());
    EXPECT_TRUE(m_settings.SheetDetail);
    EXPECT_TRUE(m_settings.SessionStretch);
    // A word other than "detail" switches the detail off. Each switch has then gone on and off
    // once, hence two signals apiece.
    m_panel.SetSheetContent(QStringLiteral("anything else"));
    m_panel.SetStretch(QStringLiteral("frame"));
    EXPECT_FALSE(m_panel.SheetDetail());
    EXPECT_FALSE(m_panel.SessionStretch());
    EXPECT_EQ(detail.count(), 2);
    EXPECT_EQ(stretch.count(), 2);
}

// The list owns the loader its rows' thumbnails come from: the rows ask it, a cleared list forgets what waits for the
// rows that went, and once stopped the rows ask nothing.
TEST_F(FramesPanelTest, TheThumbnailLoaderServesTheRowsUntilItIsStopped) {
    auto loader = std::make_unique<FrameImages>(m_services.Services(), m_night, 0);
    // The panel takes over the loader in the next step, so this plain pointer is good until
    // StopThumbnails; after that the test asks the panel alone.
    FrameImages* images = loader.get();
    m_panel.SetThumbnails(std::move(loader));
    EXPECT_EQ(m_panel.Thumbnails(), images);
    EXPECT_EQ(m_panel.Look().Images, images);
    FrameResult record;
    record.Path = "/n/a.fits";
    record.ImageType = "Light Frame";
    FrameRow* row = m_panel.InsertRow(record);
    images->Request(*row);
    EXPECT_EQ(images->Counted().Queued, 1U);
    // A queued request stands for a row that Clear removes, so it has to leave the queue along
    // with the row.
    m_panel.Clear();
    EXPECT_EQ(images->Counted().Queued, 0U) << "no request outlives its row";
    m_panel.StopThumbnails();
    EXPECT_EQ(m_panel.Thumbnails(), nullptr);
    // The look shared by the rows must lose its pointer too, or a row would ask a loader that is
    // no longer there.
    EXPECT_EQ(m_panel.Look().Images, nullptr);
}

} // namespace
} // namespace halvorn::app
