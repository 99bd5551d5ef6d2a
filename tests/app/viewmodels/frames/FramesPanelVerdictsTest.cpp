/*
 * Checks how the user's verdicts and the automatic grading meet in the frame list. Without a scan,
 * a verdict is remembered, the session is graded and the result is shown within the same call;
 * while a scan runs, the panel just asks for a pass. Such a pass has three steps: GradingCopies
 * takes a snapshot, Grade works on the snapshot, and ShowVerdicts writes the result back to the
 * rows. The fixture stands in for the scan by counting the panel's requests and keeping its last
 * status text.
 */
#include "viewmodels/frames/FramesPanel.h"

#include "FramesPanelFixture.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/menu/MenuModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// A measured light of the session "M 42" that grades good by itself.
FrameResult SessionLight(const std::string& name, const std::string& target = "M 42") {
    // The target is the one session detail a caller can vary, so lights of the same target fall
    // into one session and another target, as "M 31" below, opens a second. The name becomes the
    // path: "a" gives "/n/a.fits".
    FrameResult result;
    result.Path = "/n/" + name + ".fits";
    result.ImageType = "Light Frame";
    result.Object = target;
    result.Instrument = "Cam";
    result.Filter = "Ha";
    result.ExpTime = "300";
    result.DateObs = "2026-03-14T22:10:00";
    result.Measured = true;
    result.NStars = 60;
    result.NShapeStars = 50;
    result.MedianFwhm = 3;
    result.CoherentEllip = 0.02;
    return result;
}

// The frame list's verdicts with the scan's side played by the test: whether a scan runs (in the shared state), and
// what the panel asked of it.
class FramesPanelVerdictsTest : public testing::FramesPanelFixture {
protected:
    // The rows come back in the order of the names given, so a test can address them by index. The
    // panel keeps owning them.
    std::vector<FrameRow*> InsertSession(const std::vector<std::string>& names) {
        std::vector<FrameRow*> rows;
        for (const auto& name : names) {
            rows.push_back(m_panel.InsertRow(SessionLight(name)));
        }
        return rows;
    }

    FramesPanel::Needs Needs() {
        // The hooks stand for the scan's side: an empty history to grade against, one counter for
        // a pass asked for later, one for a grading done at once, and the last status text.
        FramesPanel::Needs needs = PlainNeeds({.History = [] { return std::make_shared<const MeasuredHistory>(); },
                                               .GradeSoon = [this] { ++m_gradeSoon; },
                                               .GradedNow = [this] { ++m_gradedNow; },
                                               .Status = [this](const QString& text, bool) { m_status = text; }});
        // The panel reads from this shared state whether a scan runs, which is how a test switches
        // between the two ways of grading.
        needs.SharedState = &m_state;
        return needs;
    }

    PanelState m_state;
    int m_gradeSoon = 0;
    int m_gradedNow = 0;
    QString m_status;
    // Declared last because Needs() hands out pointers to the members above: they have to exist
    // before the panel is made and are destroyed after it.
    FramesPanel m_panel{m_runner, Needs()};
};

TEST_F(FramesPanelVerdictsTest, TheSelectedRowsTakeTheUsersVerdictAndTheirSessionIsGradedAtOnce) {
    struct Case {
        const char* Command;
        std::size_t Selected; // rows of the multi-selection, the clicked row among them
        const char* Verdict;
        bool Manual;
        const char* Said; // after the row's short name, or "3 frames"
    };
    // The cases build on each other, as the rows are inserted once. Approve has to replace the
    // rejection of the case before, and Clear has to remove the approval; the verdict is still
    // "good" then because the frames grade so by themselves.
    const std::vector<Case> cases{
        {"Reject", 1, "bad", true, " rejected by you."},
        {"Reject", 3, "bad", true, " rejected by you."},
        {"Approve", 3, "good", true, " approved by you."},
        {"Clear", 3, "good", false, " back to the automatic verdict."},
    };
    const auto rows = InsertSession({"a", "b", "c", "d"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + std::to_string(c.Selected));
        // Reset for each case, unlike m_gradeSoon, which has to stay 0 over all of them because no
        // scan runs.
        m_gradedNow = 0;
        m_panel.SetSelectedRow(rows[0]);
        // Takes the first one or three rows, so rows[0] is the clicked row in each case and
        // rows[3] stays outside.
        m_panel.SetSelectedRows(std::vector<FrameRow*>(rows.begin(), rows.begin() + static_cast<long>(c.Selected)));
        QSignalSpy shown(&m_panel, &FramesPanel::VerdictsShown);
        Command* command = std::string(c.Command) == "Approve"  ? m_panel.ApproveFrameCommand()
                           : std::string(c.Command) == "Reject" ? m_panel.RejectFrameCommand()
                                                                : m_panel.ClearFrameVerdictCommand();
        EXPECT_TRUE(command->Run());
        EXPECT_EQ(m_status, (c.Selected == 1 ? rows[0]->ShortName() : QString("3 frames")) + c.Said);
        EXPECT_EQ(shown.count(), 1);
        EXPECT_EQ(m_gradedNow, 1);
        for (std::size_t i = 0; i < c.Selected; ++i) {
            EXPECT_EQ(rows[i]->Result().Verdict, c.Verdict);
            EXPECT_EQ(rows[i]->IsManual(), c.Manual);
        }
        EXPECT_FALSE(rows[3]->IsManual()) << "outside the selection";
        // The whole session was graded again, the rows outside the selection too.
        EXPECT_EQ(rows[3]->Result().SessionSize, 4);
    }
    EXPECT_EQ(m_gradeSoon, 0);
}

TEST_F(FramesPanelVerdictsTest, WhileAScanRunsTheVerdictWaitsForItsNextPass) {
    const auto rows = InsertSession({"a", "b"});
    m_state.SetScanRunning(true, false);
    m_panel.SetSelectedRow(rows[1]);
    QSignalSpy shown(&m_panel, &FramesPanel::VerdictsShown);
    m_panel.RejectFrame();
    // The verdict is remembered and a pass is asked for, but the row keeps its old verdict and
    // nothing is announced until that pass is shown.
    EXPECT_EQ(m_gradeSoon, 1);
    EXPECT_EQ(m_gradedNow, 0);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(rows[1]->Result().Verdict, "good") << "not graded before the pass";

    // The scan's pass: copied on the UI thread, graded where it runs, shown back here.
    GradingSnapshot pass = m_panel.GradingCopies();
    // Grades the copies, not the rows. The snapshot was taken after the rejection, so it carries
    // the user's verdict along.
    pass.Grade(RuleSettings{}, m_culture);
    m_panel.ShowVerdicts(pass);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(rows[1]->Result().Verdict, "bad");
    EXPECT_EQ(rows[1]->Result().Reasons, std::vector<std::string>{"rejected by you"});
}

TEST_F(FramesPanelVerdictsTest, APassLeavesARowMadeAgainSinceItsCopiesAlone) {
    const auto rows = InsertSession({"a", "b"});
    GradingSnapshot pass = m_panel.GradingCopies();
    ASSERT_EQ(pass.ToCopy.size(), 2u);
    pass.Grade(RuleSettings{}, m_culture);
    // Forces a verdict the rows do not have, so it is plain to see which rows ShowVerdicts writes
    // to.
    for (FrameResult& copy : pass.Copies) {
        copy.Verdict = "bad"; // what a stricter screening would have found
    }
    // The frame of "a" was read once more meanwhile: its row is a new one with a newer record.
    for (FrameRow* gone : m_panel.DetachRows({"/n/a.fits"})) {
        delete gone;
    }
    // Has the same path as the row that went, so the path alone cannot tell the pass that its copy
    // is out of date. The new row keeps the "good" of its own grading, while b.fits, unchanged
    // since the copy, takes the "bad".
    FrameRow* again = m_panel.InsertRow(SessionLight("a"));
    m_panel.ShowVerdicts(pass);
    EXPECT_EQ(again->Result().Verdict, "good");
    EXPECT_EQ(m_panel.RowOf("/n/b.fits")->Result().Verdict, "bad");
}

TEST_F(FramesPanelVerdictsTest, APassOfSomeSessionsCopiesOnlyTheirFramesAndReadsTheOthersInPlace) {
    InsertSession({"a", "b"});
    m_panel.InsertRow(SessionLight("c", "M 31"));
    const std::string m42 = m_panel.RowOf("/n/a.fits")->SessionKey();
    const GradingSnapshot pass = m_panel.GradingCopies({m42});
    // The two M 42 frames are copied to be graded. The M 31 frame is just referred to, without a
    // copy, and all three paths are recorded.
    EXPECT_EQ(pass.ToCopy.size(), 2u);
    ASSERT_EQ(pass.References.size(), 1u);
    EXPECT_EQ(pass.References.front()->Path, "/n/c.fits");
    EXPECT_EQ(pass.RowPaths.size(), 3u);
    EXPECT_EQ(m_panel.GradingCopies().ToCopy.size(), 3u) << "no session named: every light frame";
}

TEST_F(FramesPanelVerdictsTest, NoRowOrAnEmptyListGradesNothing) {
    m_panel.ApproveFrame(); // nothing selected
    // With no rows there is nothing to grade, so neither a grading nor a status text may be
    // reported.
    m_panel.RefreshVerdicts();
    EXPECT_EQ(m_gradedNow, 0);
    EXPECT_TRUE(m_status.isEmpty());
}

TEST_F(FramesPanelVerdictsTest, AFrameMenuActsOnTheSelectionItsRowIsPartOf) {
    const std::vector<FrameRow*> rows = InsertSession({"a", "b", "c"});
    FrameRow* first = rows[0];
    FrameRow* second = rows[1];
    FrameRow* third = rows[2];
    m_panel.SetSelectedRows({first, second});
    const auto texts = [](const MenuModel* menu) {
        std::vector<std::string> texts;
        // A separator has no text and shows up as an empty string, so the lists below check the
        // grouping too.
        for (const MenuItem& item : menu->Items()) {
            texts.push_back(item.Text.toStdString());
        }
        return texts;
    };
    MenuModel* menu = m_panel.FrameMenuFor(second);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Stack the 2 selected frames…", "", "Approve the 2 selected",
                                                     "Reject the 2 selected", "Back to automatic verdict (2)", "",
                                                     "Copy full path"}));
    // Looks the entry up by its text, so the click does not depend on its position. Opened on the
    // second row, it still marks both selected rows.
    ASSERT_TRUE(menu->Trigger(menu->IndexOf(QStringLiteral("Reject the 2 selected"))));
    EXPECT_TRUE(first->IsManual());
    EXPECT_TRUE(second->IsManual());
    EXPECT_FALSE(third->IsManual());
    // The two rejected rows are still selected, but this row is not one of them, so its entries
    // name no number and act on it alone.
    EXPECT_EQ(texts(m_panel.FrameMenuFor(third)),
              (std::vector<std::string>{"Approve", "Reject", "", "Copy full path"}))
        << "a row outside the selection speaks for itself";
    EXPECT_EQ(m_panel.FrameMenuFor(nullptr), nullptr);
}

} // namespace
} // namespace halvorn::app
