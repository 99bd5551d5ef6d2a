/*
 * Exercises the summary panel together with a real frame list, scan card and move panel, so a test
 * sees what reaches its neighbours. Tests that need a summary put frames with verdicts into the
 * list, switch it to the summary view and then call Refresh, which builds the groups. Line numbers
 * given to picks and moves refer to those groups. Moves show up in the move panel and picks in the
 * PickOpened signal, while a running scan blocks moving.
 */
#include "viewmodels/summary/SummaryPanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/move/MovePanel.h"
#include "viewmodels/scan/ScanPanel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The Summary view over a frame list of its own, a scan card, and a move panel without a scan database.
class SummaryPanelTest : public ::testing::Test {
protected:
    // A light frame of M31 with its verdict set as a pass would leave it.
    FrameRow* Frame(const std::string& name, const std::string& verdict, bool unusable = false) {
        FrameResult result;
        // The path is made up and no file is written; the move test compares it as "/n/b.fits".
        result.Path = "/n/" + name;
        result.ImageType = "Light Frame";
        result.Measured = true;
        // Target and filter are the same for each frame, so any number of them forms one summary
        // group and 0 is the one valid line index.
        result.Object = "M31";
        result.Filter = "Ha";
        result.ExpTime = "300";
        // 50 << 20 is 52,428,800 bytes, or 50 MiB. The size is equal for each frame, so the
        // verdicts alone tell the frames apart.
        result.FileSize = 50 << 20;
        FrameRow* row = m_frames.InsertRow(std::move(result));
        // The verdict is set on the row after it was inserted, so the list's totals do not know of
        // it until Count below goes over the rows again.
        row->SharedResult()->Verdict = verdict;
        row->SharedResult()->Unusable = unusable;
        m_frames.Count(m_frames.AllRows());
        return row;
    }

    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    NumberCulture m_culture;
    // These callbacks give the list default grading rules, no selected session and target names
    // left as found, so "M31" stays "M31".
    FramesPanel m_frames{m_runner, FramesPanel::Needs{.Night = m_night,
                                                      .Culture = m_culture,
                                                      .Settings = m_saver,
                                                      .Grading = [] { return RuleSettings{}; },
                                                      .SelectedSession = [] { return nullptr; },
                                                      .TargetName = [](const QString& found) { return found; }}};
    ScanPanel m_scan{m_saver, m_services};
    PanelState m_state;
    MovePanel m_move{m_saver, m_runner, [](const QString&, bool) {}, nullptr,
                     m_state, MovePanel::Scan{.Folders = [] { return std::vector<fs::path>{}; }}};
    // Declared last because it is built from the settings, culture, list, scan card and move panel
    // above, and so it is also destroyed before them.
    SummaryPanel m_panel{m_saver, m_culture, m_frames, m_scan, m_move};
};

TEST_F(SummaryPanelTest, IsBuiltOnlyWhileItsViewIsShown) {
    Frame("a.fits", "good");
    Frame("b.fits", "bad", true);
    QSignalSpy storage(&m_panel, &SummaryPanel::StorageChanged);
    // Outside the summary view Refresh builds nothing and, with no summary to drop, sends no
    // signal either.
    m_panel.Refresh();
    EXPECT_FALSE(m_panel.HasStorage()) << "the single-frame view needs no summary";
    EXPECT_EQ(storage.count(), 0);

    m_frames.SetView("summary");
    m_panel.Refresh();
    ASSERT_TRUE(m_panel.HasStorage());
    EXPECT_EQ(storage.count(), 1);
    EXPECT_FALSE(m_panel.StorageHeadline().isEmpty());
    ASSERT_EQ(m_panel.SummaryGroups().size(), 1u);
    EXPECT_TRUE(m_panel.HasFramesToMove());

    // There is no Refresh after this call: the scan state counts when HasFramesToMove is asked,
    // not when the summary was built.
    m_scan.SetRunning(true, false, false);
    EXPECT_FALSE(m_panel.HasFramesToMove()) << "nothing moves while a scan runs";
    m_scan.SetRunning(false, false, false);

    m_frames.SetView("grid");
    // Leaving the view drops the summary at the next Refresh, which is the second storage change.
    m_panel.Refresh();
    EXPECT_FALSE(m_panel.HasStorage());
    EXPECT_EQ(storage.count(), 2);
}

TEST_F(SummaryPanelTest, TheSortedColumnCarriesItsDirectionMark) {
    struct Step {
        const char* Key;
        const char* Target;
        const char* Frames;
        const char* Frees;
    };
    // The steps build on each other. A first click on "target" sorts upwards and a first click on
    // "frames" downwards; a second click on the same column turns the direction round. One header
    // at a time carries the mark.
    const std::vector<Step> steps{
        {"", "TARGET · FILTER", "FRAMES", "FREES ▼"},
        {"target", "TARGET · FILTER ▲", "FRAMES", "FREES"},
        {"target", "TARGET · FILTER ▼", "FRAMES", "FREES"},
        {"frames", "TARGET · FILTER", "FRAMES ▼", "FREES"},
        {"frames", "TARGET · FILTER", "FRAMES ▲", "FREES"},
    };
    for (const Step& step : steps) {
        // The empty key stands for the state before any click, when the panel sorts by what a move
        // frees.
        if (*step.Key != '\0') {
            m_panel.SortSummary(step.Key);
        }
        SCOPED_TRACE(step.Key);
        EXPECT_EQ(m_panel.SummaryTargetHeader(), QString::fromUtf8(step.Target));
        EXPECT_EQ(m_panel.SummaryFramesHeader(), QString::fromUtf8(step.Frames));
        EXPECT_EQ(m_panel.SummaryFreesHeader(), QString::fromUtf8(step.Frees));
    }
}

TEST_F(SummaryPanelTest, TheMoveLabelsCountTheListsVerdicts) {
    struct Case {
        int Rejected;
        const char* Label;
    };
    int made = 0;
    for (const Case& c : {Case{0, "Move 0 rejected frames…"}, Case{1, "Move 1 rejected frame…"},
                          Case{3, "Move 3 rejected frames…"}}) {
        // The list carries over between cases, so this adds 0, then 1, then 2 frames to reach 0, 1
        // and 3. The loop ends because Frame recounts the list; without that BadCount would not
        // rise.
        while (m_frames.BadCount() < c.Rejected) {
            Frame("f" + std::to_string(made++) + ".fits", "bad");
        }
        EXPECT_EQ(m_panel.MoveRejectedLabel(), QString::fromUtf8(c.Label));
    }
    Frame("g.fits", "good");
    EXPECT_EQ(m_panel.MoveGoodLabel(), QString::fromUtf8("Move 1 good frame…"));
}

TEST_F(SummaryPanelTest, APickedLineIsHandedOnWithItsFrames) {
    FrameRow* kept = Frame("a.fits", "good");
    FrameRow* unusable = Frame("b.fits", "bad", true);
    m_frames.SetView("summary");
    m_panel.Refresh();
    QSignalSpy picks(&m_panel, &SummaryPanel::PickOpened);
    struct Case {
        int Index;
        const char* Kind;
        std::vector<FrameRow*> Frames; // none: nothing is handed on
    };
    // There is one group, so index 1 is past the end. "weaker" is empty because the one bad frame
    // is also unusable, and an empty kind is not handed on.
    const std::vector<Case> cases{{0, "kept", {kept}},
                                  {0, "unusable", {unusable}},
                                  {0, "weaker", {}},
                                  {1, "kept", {}},
                                  {-1, "", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " of line " + std::to_string(c.Index));
        // Cleared for each case, so a count of 1 belongs to this pick and not to an earlier one.
        picks.clear();
        m_panel.OpenSummaryLine(c.Index, c.Kind);
        if (c.Frames.empty()) {
            EXPECT_EQ(picks.count(), 0);
            continue;
        }
        ASSERT_EQ(picks.count(), 1);
        // The first front is the signal, the second its argument. The frames are compared as
        // pointers, so the pick must hold the list's own rows.
        EXPECT_EQ(picks.front().front().value<SummaryPick>().Frames, c.Frames);
    }
}

TEST_F(SummaryPanelTest, ThePolicyIsStoredAndDecidesWhatALineMoves) {
    Frame("a.fits", "good");
    // Bad but not unusable makes this a weaker frame, so the group holds one frame of each kind.
    Frame("b.fits", "bad");
    Frame("c.fits", "bad", true);
    m_frames.SetView("summary");
    m_panel.Refresh();
    EXPECT_TRUE(m_panel.MovesUnusableOnly());
    QSignalSpy policy(&m_panel, &SummaryPanel::SummaryPolicyChanged);
    m_panel.SetSummaryMove("all");
    EXPECT_EQ(policy.count(), 1);
    EXPECT_EQ(m_settings.SummaryMove, "all");
    EXPECT_TRUE(m_panel.MovesWeakerAndUnusable());
    // Moving the group opens the move panel, and cancelling it closes the matter before the policy
    // is set again.
    m_panel.MoveGroup(0);
    ASSERT_TRUE(m_move.IsMoveVisible());
    m_move.CancelMove();
    m_panel.SetSummaryMove("all");
    EXPECT_EQ(policy.count(), 1) << "the same policy again changes nothing";
}

TEST_F(SummaryPanelTest, TheCommandsRunOnlyWhereTheyCanAct) {
    Frame("a.fits", "good");
    Frame("b.fits", "bad", true);
    EXPECT_FALSE(m_panel.MoveOutCommand()->CanRun()) << "no summary outside its view";
    EXPECT_FALSE(m_panel.OpenSummaryPickCommand()->CanRun());
    m_frames.SetView("summary");
    m_panel.Refresh();
    EXPECT_TRUE(m_panel.MoveOutCommand()->CanRun());
    EXPECT_TRUE(m_panel.MoveGroupCommand()->CanRun());
    EXPECT_FALSE(m_panel.BackToSummaryCommand()->CanRun()) << "nothing is narrowed yet";
    EXPECT_FALSE(m_panel.ClearFocusCommand()->CanRun());

    m_scan.SetRunning(true, false, false);
    EXPECT_FALSE(m_panel.MoveOutCommand()->CanRun()) << "nothing moves while a scan runs";
    // Run returns false when the command cannot run, so calling it directly does not get past the
    // scan check.
    EXPECT_FALSE(m_panel.MoveGroupCommand()->Run(0));
    EXPECT_FALSE(m_move.IsMoveVisible());
    m_scan.SetRunning(false, false, false);

    EXPECT_TRUE(m_panel.MoveOutCommand()->Run());
    EXPECT_TRUE(m_move.IsMoveVisible());
    // The policy is still the initial one, which moves unusable frames, so the good a.fits is not
    // in the plan.
    EXPECT_EQ(m_move.MovePlan(), std::vector<std::string>{"/n/b.fits"});
}

// A pick asked through the command, as the window and the driver ask it: only a line that exists, with a kind that
// holds frames, is handed on.
struct PickCase {
    const char* Name;
    // A QVariant lets a case carry something other than a number, as "not_a_number" does.
    QVariant Index;
    const char* Kind;
    int Frames; // -1: nothing is handed on
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
// For that it must stay in the namespace of PickCase.
void PrintTo(const PickCase& pick, std::ostream* out) {
    *out << pick.Name;
}

// The fixture already derives from ::testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SummaryPickCommandTest : public SummaryPanelTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(SummaryPickCommandTest, HandsOnOnlyRealPicks) {
    Frame("a.fits", "good");
    Frame("b.fits", "good");
    Frame("c.fits", "bad", true);
    m_frames.SetView("summary");
    m_panel.Refresh();
    QSignalSpy picks(&m_panel, &SummaryPanel::PickOpened);
    m_panel.OpenSummaryPickCommand()->Run(QVariantMap{{"Index", GetParam().Index}, {"Kind", GetParam().Kind}});
    // With nothing handed on there is no signal argument to read, so the test ends here.
    if (GetParam().Frames < 0) {
        EXPECT_EQ(picks.count(), 0);
        return;
    }
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(static_cast<int>(picks.front().front().value<SummaryPick>().Frames.size()), GetParam().Frames);
}

// "all" gives 3 frames, the 2 kept and the 1 unusable. The last argument turns Name into the
// test's suffix, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Picks, SummaryPickCommandTest,
                         ::testing::Values(PickCase{"all", 0, "all", 3}, PickCase{"kept", 0, "kept", 2},
                                           PickCase{"unusable", 0, "unusable", 1},
                                           PickCase{"empty_weaker", 0, "weaker", -1},
                                           PickCase{"past_the_end", 1, "all", -1}, PickCase{"negative", -1, "all", -1},
                                           PickCase{"not_a_number", QString("first"), "all", -1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SummaryPanelTest, TheSortAndPolicyCommandsTakeOnlyKnownWords) {
    m_panel.SortSummaryCommand()->Run(QString("size"));
    EXPECT_EQ(m_panel.SummaryFreesHeader(), QString::fromUtf8("FREES ▼")) << "an unknown column changes nothing";
    m_panel.SortSummaryCommand()->Run(QString("target"));
    EXPECT_EQ(m_panel.SummaryTargetHeader(), QString::fromUtf8("TARGET · FILTER ▲"));
    m_panel.SetSummaryMoveCommand()->Run(QString("all"));
    EXPECT_TRUE(m_panel.MovesWeakerAndUnusable());
    // Unlike an unknown column, an unknown policy is not ignored: it replaces the "all" set just
    // before and is stored as "unusable".
    m_panel.SetSummaryMoveCommand()->Run(QString("everything"));
    EXPECT_TRUE(m_panel.MovesUnusableOnly()) << "any other word moves the unusable frames only";
    EXPECT_EQ(m_settings.SummaryMove, "unusable");
}

TEST_F(SummaryPanelTest, TheWayBackEndsTheNarrowingAndShowsTheSummary) {
    Frame("a.fits", "good");
    Frame("b.fits", "bad", true);
    m_frames.SetView("summary");
    m_panel.Refresh();
    // Both commands end the narrowing and differ in the view they leave: the first goes back to
    // the summary, the second stays in the grid.
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "back to summary" : "show all frames");
        m_frames.Focus(m_panel.SummaryGroups().front()->Kept());
        m_frames.SetView("grid");
        ASSERT_TRUE(m_frames.HasFocus());
        // Runs what the change of focus and view has posted, so the commands are asked about the
        // new state.
        m_services.RunPosted();
        EXPECT_TRUE(m_panel.BackToSummaryCommand()->CanRun());
        EXPECT_TRUE((back ? m_panel.BackToSummaryCommand() : m_panel.ClearFocusCommand())->Run());
        EXPECT_FALSE(m_frames.HasFocus());
        EXPECT_TRUE(m_frames.FocusTitle().isEmpty());
        EXPECT_EQ(m_frames.IsSummaryView(), back);
        // The focus held the one kept frame; a count of 2 shows that b.fits is back as well.
        EXPECT_EQ(m_frames.ShownRows().Items().size(), 2u) << "the list shows every frame again";
    }
}

} // namespace
} // namespace halvorn::app
