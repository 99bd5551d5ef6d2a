/*
 * Drives a MovePanel whose picks are lambdas over plain vectors of rows, then reads back the
 * labels, the plan and the visibility the panel derives from them. The lambdas look at the fixture
 * when called, so a test can fill the vectors after the panel is built. The fixture owns the rows,
 * and the pick vectors hold bare pointers to them. Status messages land in two fields, and viewer
 * mode or a running scan is played by changing the shared state directly.
 */
#include "viewmodels/move/MovePanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The move panel over a frame list and a rail node of plain rows: which rows each verdict picks is set by the test.
class MovePanelPicksTest : public ::testing::Test {
protected:
    // The row belongs to m_owned. The returned pointer stays valid while that vector grows,
    // because the vector moves the owning pointers and not the rows. No file is created at the
    // path.
    FrameRow* Row(const std::string& name) {
        auto result = std::make_shared<FrameResult>();
        result->Path = "/night/" + name;
        m_owned.push_back(std::make_unique<FrameRow>(result, m_look));
        return m_owned.back().get();
    }

    // Any verdict other than "bad" yields the good rows, so a misspelt verdict shows up as good
    // frames and not as an empty pick.
    MovePanel::Picks Picks() {
        return MovePanel::Picks{
            .Frames = [this](const QString& verdict) { return verdict == "bad" ? m_bad : m_good; },
            .SessionFrames = [this](const QString& verdict) { return verdict == "bad" ? m_sessionBad : m_sessionGood; },
            .SessionLabel = [this] { return m_node; },
            .HasResults = [this] { return m_hasResults; }};
    }

    // Members are built in this order and destroyed in reverse: the saver takes the settings and
    // services, the look takes the night vision, and the panel's callbacks read the fields above
    // it. Keep m_panel last.
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_owned;
    std::vector<FrameRow*> m_bad;
    std::vector<FrameRow*> m_good;
    std::vector<FrameRow*> m_sessionBad;
    std::vector<FrameRow*> m_sessionGood;
    std::optional<QString> m_node;
    bool m_hasResults = false;
    PanelState m_state;
    QString m_status;
    bool m_isError = false;
    MovePanel m_panel{
        m_saver,
        m_runner,
        [this](const QString& text, bool isError) {
            // Keeps just the latest message, so a test must look before the next one arrives.
            m_status = text;
            m_isError = isError;
        },
        nullptr,
        m_state, MovePanel::Scan{.Folders = [] { return std::vector<fs::path>{}; }},
        Picks()};
};

// Name becomes part of the GoogleTest name, so it must be unique and made of letters, digits or
// underscores.
struct LabelCase {
    const char* Name;
    std::optional<QString> Node;
    int SessionBad;
    int SessionGood;
    bool HasMove;
    const char* Rejected;
    const char* Good;
};

// GoogleTest finds this through the namespace of LabelCase, so both must stay in the same one. A
// failing case then prints its name and not its raw bytes.
void PrintTo(const LabelCase& row, std::ostream* out) {
    *out << row.Name;
}

class MovePanelLabelTest : public MovePanelPicksTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(MovePanelLabelTest, TheSessionMoveNamesItsCountsAndItsNode) {
    const LabelCase& row = GetParam();
    m_node = row.Node;
    for (int i = 0; i < row.SessionBad; ++i) {
        m_sessionBad.push_back(Row("bad" + std::to_string(i) + ".fits"));
    }
    for (int i = 0; i < row.SessionGood; ++i) {
        m_sessionGood.push_back(Row("good" + std::to_string(i) + ".fits"));
    }
    EXPECT_EQ(m_panel.HasSessionMove(), row.HasMove);
    // Each verdict has its own flag beside the overall one: with 0 rejected and 2 good frames the
    // session move is offered, but its rejected half is not.
    EXPECT_EQ(m_panel.HasSessionRejected(), row.SessionBad > 0);
    EXPECT_EQ(m_panel.HasSessionGood(), row.SessionGood > 0);
    EXPECT_EQ(m_panel.SessionMoveRejectedLabel().toStdString(), row.Rejected);
    EXPECT_EQ(m_panel.SessionMoveGoodLabel().toStdString(), row.Good);
}

// The noun follows the count: 1 gives "frame", while 0 and 3 give "frames". Without a node the
// label keeps "from " and goes straight to the ellipsis.
INSTANTIATE_TEST_SUITE_P(
    MovePanel, MovePanelLabelTest,
    ::testing::Values(LabelCase{"ManyAndOne", QString("M31 · Ha"), 3, 1, true, "Move 3 rejected frames from M31 · Ha…",
                                "Move 1 good frame from M31 · Ha…"},
                      LabelCase{"NoneRejected", QString("M31"), 0, 2, true, "Move 0 rejected frames from M31…",
                                "Move 2 good frames from M31…"},
                      LabelCase{"NoNodeSelected", std::nullopt, 0, 0, false, "Move 0 rejected frames from …",
                                "Move 0 good frames from …"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MovePanelPicksTest, EachMoveOpensWithTheFramesItsPickHolds) {
    m_bad = {Row("a.fits"), Row("b.fits")};
    m_good = {Row("c.fits")};
    // The session pick shares the a.fits row with the whole list, so the session move must plan
    // one frame where the list move plans two.
    m_sessionBad = {m_bad.front()};
    m_sessionGood = {};
    m_node = "M31";
    struct Step {
        void (MovePanel::*Move)();
        std::vector<std::string> Plan;
        const char* Title;
    };
    for (const Step& step :
         {Step{&MovePanel::MoveRejected, {"/night/a.fits", "/night/b.fits"}, "Move 2 rejected frames"},
          Step{&MovePanel::MoveGood, {"/night/c.fits"}, "Move 1 good frame"},
          Step{&MovePanel::MoveSessionRejected, {"/night/a.fits"}, "Move 1 rejected frame"}}) {
        SCOPED_TRACE(step.Title);
        (m_panel.*step.Move)();
        EXPECT_TRUE(m_panel.IsMoveVisible());
        EXPECT_EQ(m_panel.MovePlan(), step.Plan);
        EXPECT_EQ(m_panel.MoveTitle().toStdString(), step.Title);
        // Closes the card so that the next step has to open it again; left open, it could satisfy
        // the next visibility check by itself.
        m_panel.CancelMove();
    }
    // An empty pick opens no card and reports an error through the status callback instead.
    m_panel.MoveSessionGood();
    EXPECT_FALSE(m_panel.IsMoveVisible());
    EXPECT_EQ(m_status, "No good frames to move.");
    EXPECT_TRUE(m_isError);
}

// The actions show while the list holds results outside viewer mode, and say so when the shared state changes.
TEST_F(MovePanelPicksTest, TheMoveActionsShowWhileTheListHoldsResultsOutsideViewerMode) {
    EXPECT_FALSE(m_panel.ShowMoveActions());
    // The panel asks for this flag through its callback, so the new value counts without any
    // signal.
    m_hasResults = true;
    EXPECT_TRUE(m_panel.ShowMoveActions());
    QSignalSpy changed(&m_panel, &MovePanel::ShowMoveActionsChanged);
    m_state.SetViewerMode(true);
    EXPECT_FALSE(m_panel.ShowMoveActions());
    EXPECT_EQ(changed.count(), 1);
    // Viewer mode is still on here, yet the start of a scan raises the signal again, taking the
    // count from 1 to 2.
    m_state.SetScanRunning(true, false);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace halvorn::app
