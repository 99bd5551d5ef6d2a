/*
 * Checks how the main view model keeps its rows: their path order, the filtered list on show, the
 * selection, the counts and the lines of the grid. Tests insert hand-made results without files or
 * a scan, call RecountVerdicts or ApplyFilter where counts, names or the filter must catch up, and
 * compare paths. Spies on the item models count inserts and resets, so doing the right thing in
 * too many steps also fails. A model tester watches the row model through every test of the
 * fixture.
 */
#include "viewmodels/MainViewModel.h"

#include "ViewModelFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// A measured light frame that grades good by itself, or rejected for trailed stars.
FrameResult Light(const std::string& path, bool trailed = false) {
    FrameResult result;
    result.Path = path;
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.NStars = 60;
    result.NShapeStars = 50;
    result.MedianFwhm = 3;
    // The one field in which the two kinds of frame differ: 0.02 passes as round stars, 0.5 gets
    // the frame rejected as trailed.
    result.CoherentEllip = trailed ? 0.5 : 0.02;
    result.Filter = "Ha";
    result.ExpTime = "300";
    return result;
}

// Keeps the order of the rows, so comparing the result checks sorting as well as content.
std::vector<std::string> Paths(const std::vector<FrameRow*>& rows) {
    std::vector<std::string> paths;
    for (const FrameRow* row : rows) {
        paths.push_back(row->Result().Path);
    }
    return paths;
}

class MainViewModelRowsTest : public ViewModelFixture {
protected:
    // Watches each change the row model announces and ends the run with a fatal message on a
    // breach of the item model rules. The base class is built first, so the model exists by the
    // time the tester attaches to it.
    QAbstractItemModelTester m_tester{m_viewModel.RowsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(MainViewModelRowsTest, RowsArriveInPathOrderAndCalibrationFramesAreNotShown) {
    auto& vm = m_viewModel;
    vm.InsertRow(Light("/n/c.fits"));
    vm.InsertRow(Light("/n/a.fits"));
    FrameResult dark = Light("/n/b_dark.fits");
    // A dark frame is kept and can be found by its path, but it is left out of the rows on show
    // and of LightRows.
    dark.ImageType = "Dark Frame";
    vm.InsertRow(dark);
    EXPECT_EQ(Paths(vm.AllRows()), (std::vector<std::string>{"/n/a.fits", "/n/b_dark.fits", "/n/c.fits"}));
    EXPECT_EQ(Paths(vm.ShownRows().Items()), (std::vector<std::string>{"/n/a.fits", "/n/c.fits"}));
    EXPECT_EQ(vm.RowOf("/n/b_dark.fits"), vm.AllRows()[1]);
    EXPECT_EQ(vm.RowOf("/n/missing.fits"), nullptr);
    EXPECT_EQ(vm.LightRows().size(), 2u);
}

TEST_F(MainViewModelRowsTest, TheFirstRejectedFrameIsSelectedAndTheFilterKeepsOrMovesTheSelection) {
    auto& vm = m_viewModel;
    vm.InsertRow(Light("/n/a.fits"));
    // A good frame does not take the selection; the first rejected one does, and a second rejected
    // frame does not take it over.
    EXPECT_EQ(vm.SelectedRow(), nullptr);
    FrameRow* trailed = vm.InsertRow(Light("/n/b.fits", true));
    vm.InsertRow(Light("/n/c.fits", true));
    vm.RecountVerdicts();
    EXPECT_EQ(vm.SelectedRow(), trailed);
    EXPECT_TRUE(trailed->IsSelected());
    EXPECT_TRUE(vm.HasSelection());
    EXPECT_TRUE(vm.HasSelectedReasons());
    EXPECT_EQ(vm.Frames()->FrameCount(), 3);
    EXPECT_EQ(vm.Frames()->GoodCount(), 1);
    EXPECT_EQ(vm.Frames()->BadCount(), 2);

    QSignalSpy resets(vm.RowsModel(), &QAbstractItemModel::modelReset);
    // The selected frame passes the "bad" filter and stays selected. Under "good" it is hidden, so
    // the selection moves to a.fits, the one row left.
    vm.SetFilter("bad");
    EXPECT_TRUE(vm.FilterRejected());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(vm.Frames()->ResultSummary(), "2 of 3 shown");
    EXPECT_EQ(vm.SelectedRow(), trailed);

    vm.SetFilter("good");
    EXPECT_EQ(vm.Frames()->ResultSummary(), "1 of 3 shown");
    EXPECT_EQ(vm.SelectedRow()->Result().Path, "/n/a.fits");
    EXPECT_FALSE(trailed->IsSelected());

    vm.SetFilter("");
    // The text is trimmed and compared without regard to case: " C.F " becomes "c.f" and is found
    // in "c.fits".
    vm.SetNameFilter(" C.F ");
    EXPECT_EQ(Paths(vm.ShownRows().Items()), (std::vector<std::string>{"/n/c.fits"}));
    vm.SetNameFilter("");
    EXPECT_EQ(vm.Frames()->ResultSummary(), "3 frames");
}

TEST_F(MainViewModelRowsTest, ABatchLandsInOrderSelectsItsFirstRejectedFrameAndAnUnchangedFilterResetsNothing) {
    auto& vm = m_viewModel;
    vm.InsertRow(Light("/n/b.fits"));
    QSignalSpy inserted(vm.RowsModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(vm.RowsModel(), &QAbstractItemModel::modelReset);
    std::vector<FrameResult> batch;
    for (const char* path : {"/n/d.fits", "/n/a.fits", "/n/c.fits", "/n/e.fits"}) {
        // The path is wrapped in a string so that its text is compared; two character pointers
        // would be compared by address.
        batch.push_back(Light(path, std::string(path) == "/n/c.fits"));
    }
    vm.InsertRows(std::move(batch));
    EXPECT_EQ(Paths(vm.AllRows()), (std::vector<std::string>{"/n/a.fits", "/n/b.fits", "/n/c.fits", "/n/d.fits",
                                                              "/n/e.fits"}));
    EXPECT_EQ(Paths(vm.ShownRows().Items()), Paths(vm.AllRows()));
    // Four rows arrive in two runs around the existing b: a goes in ahead of it, and c, d and e
    // follow it as one block.
    EXPECT_EQ(inserted.count(), 2) << "a before b, c to e after it";
    ASSERT_NE(vm.SelectedRow(), nullptr);
    EXPECT_EQ(vm.SelectedRow()->Result().Path, "/n/c.fits");
    vm.ApplyFilter();
    EXPECT_EQ(resets.count(), 0);
    vm.SetFilter("bad");
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(Paths(vm.ShownRows().Items()), std::vector<std::string>{"/n/c.fits"});
}

TEST_F(MainViewModelRowsTest, ViewerModeShowsFileNamesAndTheListNamesLeaveOutWhatAllShare) {
    auto& vm = m_viewModel;
    FrameResult first = Light("/n/M31_0001.fits");
    first.DateObs = "2024-09-01T22:14:05";
    FrameResult second = Light("/n/M31_0002.fits");
    second.DateObs = "2024-09-01T22:19:05";
    FrameRow* row = vm.InsertRow(first);
    vm.InsertRow(second);
    vm.ApplyFilter();
    // Filter and exposure are the same for both frames, so they move to the common text, and each
    // name keeps only its number and time.
    EXPECT_EQ(vm.ListCommon(), "Ha · 300s");
    EXPECT_EQ(row->ListName(), "#0001 · 22:14");

    QSignalSpy names(row, &FrameRow::ListNameChanged);
    vm.SetViewerMode(true);
    EXPECT_FALSE(vm.ShowMoveActions());
    EXPECT_EQ(row->ListName(), "M31_0001.fits");
    EXPECT_FALSE(row->HasListMark());
    EXPECT_EQ(vm.ListCommon(), "");
    EXPECT_GE(names.count(), 1);
}

TEST_F(MainViewModelRowsTest, TheGridCutsTheShownRowsIntoLinesOnceForManyChanges) {
    auto& vm = m_viewModel;
    // Zero columns would leave nothing to divide the rows by, so the count is held at 1 or more.
    vm.SetSheetColumns(0);
    EXPECT_EQ(vm.SheetColumns(), 1);
    vm.SetSheetColumns(2);
    vm.SetView("grid");
    EXPECT_TRUE(vm.IsGridView());
    QSignalSpy resets(vm.SheetRowsModel(), &QAbstractItemModel::modelReset);
    // Inserting only asks for new grid lines; they are cut when the posted work runs, once for the
    // five inserts.
    for (const char* path : {"/n/a.fits", "/n/b.fits", "/n/c.fits", "/n/d.fits", "/n/e.fits"}) {
        vm.InsertRow(Light(path));
    }
    m_services.RunPosted();
    EXPECT_EQ(resets.count(), 1);
    // Five frames in two columns make lines of 2, 2 and 1. The frame d has index 3, so its line is
    // 3 / 2 = 1.
    ASSERT_EQ(vm.SheetLines().size(), 3u);
    EXPECT_EQ(vm.SheetLines()[2].Frames.size(), 1u);
    EXPECT_EQ(vm.SheetLineOf(vm.RowOf("/n/d.fits")), 1);

    vm.SetView("table");
    EXPECT_TRUE(vm.SheetLines().empty());
    // A key that names no view falls back to the single view.
    vm.SetView("anything");
    EXPECT_TRUE(vm.IsSingleView());
}

TEST_F(MainViewModelRowsTest, ClearingForgetsRowsSelectionAndCounts) {
    auto& vm = m_viewModel;
    vm.InsertRow(Light("/n/a.fits", true));
    vm.RecountVerdicts();
    vm.ApplyFilter();
    // Attached after the rejected frame has been selected, so the one signal counted belongs to
    // the clearing.
    QSignalSpy selection(&vm, &MainViewModel::SelectedRowChanged);
    vm.ClearResults();
    EXPECT_TRUE(vm.AllRows().empty());
    EXPECT_EQ(vm.ShownRows().Count(), 0);
    EXPECT_EQ(vm.SelectedRow(), nullptr);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(vm.Frames()->FrameCount(), 0);
    EXPECT_EQ(vm.Frames()->BadCount(), 0);
    EXPECT_EQ(vm.Frames()->ResultSummary(), "");
    EXPECT_FALSE(vm.HasResults());
}

} // namespace
} // namespace halvorn::app
