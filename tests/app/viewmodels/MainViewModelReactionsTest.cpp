#include "viewmodels/MainViewModel.h"

#include "ViewModelFixture.h"

#include "pictures/FitsImage.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// What one panel model does when another one changes: the main view model wires these.
class MainViewModelReactionsTest : public ViewModelFixture {
protected:
    FrameRow* Row(const std::string& name) {
        FitsImage image;
        image.Width = 8;
        image.Height = 8;
        image.Data = FloatBuffer(64, 100.0f);
        image.Header["OBJECT"] = name;
        testing::WriteSyntheticFits(m_dir / name, image, testing::FitsSamples::UnsignedShort);
        FrameResult record;
        record.Path = (m_dir / name).string();
        record.ImageType = "Light Frame";
        return m_viewModel.InsertRow(std::move(record));
    }

    testing::TempDir m_dir;
};

TEST_F(MainViewModelReactionsTest, TheHeaderPanelShowsTheSelectedFrame) {
    auto& header = *m_viewModel.Header();
    FrameRow* row = Row("a.fits");
    header.SetHeaderOpen(true);
    m_viewModel.SetSelectedRow(row);
    m_services.Settle();
    EXPECT_EQ(header.HeaderTitle(), row->ShortName());
    EXPECT_EQ(header.HeaderReadsStarted(), 1);
    EXPECT_TRUE(header.HasHeader());

    m_viewModel.SetSelectedRow(nullptr);
    EXPECT_FALSE(header.HasHeader()) << "no frame selected, no cards";
    EXPECT_TRUE(header.HeaderTitle().isEmpty());
}

TEST_F(MainViewModelReactionsTest, ThePanelTogglesFlipTheirFlags) {
    auto& vm = m_viewModel;
    const bool inspector = vm.Layout()->IsInspectorVisible();
    EXPECT_TRUE(vm.DisplayPanelOpen()) << "the display panel is open at start";
    QSignalSpy display(&vm, &MainViewModel::DisplayPanelOpenChanged);
    for (int round = 1; round <= 2; ++round) {
        EXPECT_TRUE(vm.ToggleDisplayPanelCommand()->Run());
        EXPECT_TRUE(vm.Layout()->ToggleInspectorCommand()->Run());
        const bool flipped = round % 2 == 1;
        EXPECT_EQ(vm.DisplayPanelOpen(), !flipped);
        EXPECT_EQ(vm.Layout()->IsInspectorVisible(), flipped ? !inspector : inspector);
    }
    EXPECT_EQ(display.count(), 2);
    vm.SetDisplayPanelOpen(true);
    EXPECT_EQ(display.count(), 2) << "setting the same value announces nothing";
}

TEST_F(MainViewModelReactionsTest, APanelsReportIsShownOnTheStatusLine) {
    m_viewModel.Prompts()->ToggleNightVision();
    EXPECT_EQ(m_viewModel.Status(), "Night vision is saved: restart Veldrin and the whole app will be red.");
    EXPECT_FALSE(m_viewModel.IsError());
}

TEST_F(MainViewModelReactionsTest, OpeningAFrameDismissesTheWelcomePanel) {
    ASSERT_TRUE(m_viewModel.Prompts()->WelcomeVisible());
    FrameRow* row = Row("a.fits");
    m_viewModel.Open()->OpenFiles({row->FullPath()});
    EXPECT_FALSE(m_viewModel.Prompts()->WelcomeVisible());
}

TEST_F(MainViewModelReactionsTest, TheHintsButtonSwitchesTheView) {
    m_viewModel.Notices()->OpenNextStep("summary");
    EXPECT_TRUE(m_viewModel.IsSummaryView());
}

TEST_F(MainViewModelReactionsTest, OtherFoldersMakeTheResultsOutOfDate) {
    auto& vm = m_viewModel;
    vm.Scan()->SetFolderPath(QString::fromStdString(UnreadableFrames(2).string()));
    EXPECT_FALSE(vm.IsDirty()) << "nothing is out of date before a scan";
    QSignalSpy moveActions(&vm, &MainViewModel::ShowMoveActionsChanged);
    vm.Analyse();
    m_services.Settle();
    ASSERT_TRUE(vm.HasResults());
    EXPECT_GE(moveActions.count(), 2) << "the move actions follow the scan's start and end";
    EXPECT_FALSE(vm.IsDirty());
    vm.Scan()->SetFolderPath("/elsewhere");
    EXPECT_TRUE(vm.IsDirty());
}

TEST_F(MainViewModelReactionsTest, TheMoveLabelsFollowTheVerdictCounts) {
    auto& vm = m_viewModel;
    QSignalSpy labels(&vm, &MainViewModel::MoveLabelsChanged);
    QSignalSpy sessionMove(&vm, &MainViewModel::SessionMoveChanged);
    FrameRow* row = Row("a.fits");
    row->SharedResult()->Verdict = "bad";
    vm.RecountVerdicts();
    EXPECT_EQ(vm.Frames()->BadCount(), 1);
    EXPECT_GE(labels.count(), 1);
    EXPECT_GE(sessionMove.count(), 1);
    EXPECT_EQ(vm.MoveRejectedLabel(), "Move 1 rejected frame…");
}

TEST_F(MainViewModelReactionsTest, TheRailsNodeNarrowsTheListAndReplacesTheSummarysPick) {
    auto& vm = m_viewModel;
    auto& rail = *vm.Rail();
    std::vector<FrameRow*> m31;
    for (const char* name : {"m31a.fits", "m31b.fits", "m42.fits"}) {
        FrameResult record;
        record.Path = (m_dir / name).string();
        record.ImageType = "Light Frame";
        record.Object = std::string(name).starts_with("m31") ? "M31" : "M42";
        record.DateObs = "2024-03-09T23:30:00";
        FrameRow* row = vm.InsertRow(std::move(record));
        if (row->Result().Object == "M31") {
            m31.push_back(row);
        }
    }
    rail.RebuildTargets();
    rail.RebuildSessions();
    rail.SetRailByTarget(true);
    ASSERT_EQ(vm.ShownRows().Count(), 3);

    vm.OpenSummaryPick({.Kind = "kept", .Frames = {m31.front()}});
    ASSERT_TRUE(vm.HasFocus());
    EXPECT_EQ(vm.ShownRows().Count(), 1);
    QSignalSpy sessionMove(&vm, &MainViewModel::SessionMoveChanged);
    ASSERT_TRUE(rail.SelectSessionByKey("t:M31"));
    EXPECT_FALSE(vm.HasFocus()) << "the node replaces the pick";
    EXPECT_EQ(vm.ShownRows().Items(), m31);
    EXPECT_TRUE(vm.HasSessionMove());
    EXPECT_GE(sessionMove.count(), 1);

    rail.RebuildSessions(); // new session objects under the same node
    EXPECT_EQ(vm.ShownRows().Items(), m31) << "the list is filtered by the new node";
    rail.ShowAllSessions();
    EXPECT_EQ(vm.ShownRows().Count(), 3);
    EXPECT_FALSE(vm.HasSessionMove());
}

} // namespace
} // namespace halvorn::app
