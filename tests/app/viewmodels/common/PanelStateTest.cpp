/*
 * Checks the state object that panels share, in two ways. On its own, its setters are called
 * directly while signal spies count what listeners are told. Then a frame list of three frames
 * writes into it through its SharedState pointer, and the tests ask the state from inside the
 * list's signals and after rows are replaced, detached or cleared. The state has to be right
 * before listeners hear of a change, and it may hold no pointer to a row that is gone.
 */
#include "viewmodels/common/PanelState.h"

#include "../frames/FramesPanelFixture.h"

#include "stores/MeasuredHistory.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/frames/FramesPanel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Which stacks run, set in turn by their writers, and what the two stacking meanings then say.
struct StackingCase {
    const char* Name;
    bool Card;
    bool Colour;
    bool FilterStacks;
    bool CardRunning;
    bool AnyRunning;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const StackingCase& row, std::ostream* out) {
    *out << row.Name;
}

class PanelStateStackingTest : public ::testing::TestWithParam<StackingCase> {};

TEST_P(PanelStateStackingTest, TheCardsRunIsOneOfTheStacksBeingMade) {
    const StackingCase& row = GetParam();
    PanelState state;
    QSignalSpy card(&state, &PanelState::StackCardRunningChanged);
    QSignalSpy any(&state, &PanelState::AnyStackRunningChanged);
    state.SetStackCardRunning(row.Card);
    state.SetColourRunning(row.Colour);
    state.SetFilterStacksRunning(row.FilterStacks);
    EXPECT_EQ(state.StackCardRunning(), row.CardRunning);
    EXPECT_EQ(state.AnyStackRunning(), row.AnyRunning);
    // Setting false on a state that is already false tells nobody, so the idle case expects no
    // signal. With all three running, the first setter turns the wider meaning on and the next two
    // leave it on, hence one signal.
    EXPECT_EQ(card.count(), row.CardRunning ? 1 : 0);
    EXPECT_EQ(any.count(), row.AnyRunning ? 1 : 0) << "told once, when the first stack starts";
}

INSTANTIATE_TEST_SUITE_P(Runs, PanelStateStackingTest,
                         ::testing::Values(StackingCase{"nothing", false, false, false, false, false},
                                           StackingCase{"the card", true, false, false, true, true},
                                           StackingCase{"a colour picture", false, true, false, false, true},
                                           StackingCase{"filter stacks", false, false, true, false, true},
                                           StackingCase{"all three", true, true, true, true, true}),
                         [](const auto& info) {
                             // Test names may not hold spaces, so "a colour picture" becomes
                             // acolourpicture. Two cases whose names differ in spaces alone would
                             // clash.
                             std::string name = info.param.Name;
                             std::erase(name, ' ');
                             return name;
                         });

TEST(PanelState, AnyStackRunningEndsWithTheLastStackOnly) {
    PanelState state;
    state.SetStackCardRunning(true);
    state.SetColourRunning(true);
    // Made after both starts, the spy counts the ending alone: no signal when the card stops, one
    // when the colour picture does.
    QSignalSpy any(&state, &PanelState::AnyStackRunningChanged);
    state.SetStackCardRunning(false);
    EXPECT_TRUE(state.AnyStackRunning()) << "the colour picture still runs";
    EXPECT_EQ(any.count(), 0);
    state.SetColourRunning(false);
    EXPECT_FALSE(state.AnyStackRunning());
    EXPECT_EQ(any.count(), 1);
}

TEST(PanelState, AScanIsBusyWhileItRunsOrJudgesAgain) {
    PanelState state;
    QSignalSpy changed(&state, &PanelState::ScanRunningChanged);
    // The first argument is the scan itself, the second whether it counts as busy. The calls go
    // (false, true), (true, true) and (true, true) again: two changes and one repeat, so two
    // signals.
    state.SetScanRunning(false, true);
    EXPECT_FALSE(state.ScanRunning());
    EXPECT_TRUE(state.ScanBusy());
    state.SetScanRunning(true, true);
    EXPECT_TRUE(state.ScanRunning());
    state.SetScanRunning(true, true);
    EXPECT_EQ(changed.count(), 2) << "told of each change, not of a value set again";
    state.SetScanRunning(false, false);
    EXPECT_FALSE(state.ScanBusy());
}

// A light frame of the night, as listed or as measured again before a stack.
FrameResult Light(const std::string& name, bool measured) {
    FrameResult result;
    result.Path = "/night/" + name;
    result.ImageType = "Light Frame";
    result.Measured = measured;
    return result;
}

// The frame list is the one writer of the selection and the viewer mode: whatever changes them, the state agrees
// with the list by the time the list tells its listeners, and never keeps a row the list let go.
class PanelStateFromTheListTest : public testing::FramesPanelFixture {
protected:
    PanelStateFromTheListTest() {
        std::vector<FrameResult> listed;
        for (const char* name : {"a.fits", "b.fits", "c.fits"}) {
            listed.push_back(Light(name, false));
        }
        m_panel.AddScannedRows(std::move(listed));
        m_panel.ApplyFilter();
    }

    // The state's address goes to the list, so m_state is declared before m_panel: it exists when
    // this runs in m_panel's initializer and is destroyed after the list.
    FramesPanel::Needs SharedNeeds() {
        FramesPanel::Needs needs = PlainNeeds(
            {.History = [] { return std::make_shared<const MeasuredHistory>(); }, .GradedNow = [] {}});
        needs.SharedState = &m_state;
        return needs;
    }

    // Looks the row up anew at each call, since a measured frame gets another row and a kept
    // pointer would go stale.
    FrameRow* Row(const char* name) { return m_panel.RowOf(QString::fromStdString("/night/" + std::string(name))); }

    PanelState m_state;
    FramesPanel m_panel{m_runner, SharedNeeds()};
};

TEST_F(PanelStateFromTheListTest, TheSelectionIsTheListsWhenTheListTellsOfIt) {
    FrameRow* seenInState = nullptr;
    // Reads the state inside the signal: a list that told its listeners first and wrote the state
    // afterwards would show the old row here.
    QObject::connect(&m_panel, &FramesPanel::SelectedRowChanged, [&] { seenInState = m_state.SelectedRow(); });
    m_panel.SetSelectedRow(Row("b.fits"));
    EXPECT_EQ(seenInState, Row("b.fits"));
    EXPECT_TRUE(m_state.HasSelection());
    m_panel.SetSelectedRows({Row("a.fits"), Row("b.fits")});
    EXPECT_EQ(m_state.SelectedRows(), (std::vector<FrameRow*>{Row("a.fits"), Row("b.fits")}));
    m_panel.SetSelectedRow(nullptr);
    EXPECT_EQ(seenInState, nullptr);
    EXPECT_FALSE(m_state.HasSelection());
    EXPECT_EQ(m_state.SelectedSession(), nullptr);
}

TEST_F(PanelStateFromTheListTest, RowsTheListLetsGoLeaveTheState) {
    m_panel.SetSelectedRow(Row("b.fits"));
    m_panel.SetSelectedRows({Row("a.fits"), Row("b.fits")});
    // Kept just to compare addresses; after the replacement it must not be dereferenced.
    FrameRow* b = Row("b.fits");
    m_panel.ReplaceMeasuredRows({Light("b.fits", true)}, "/night/b.fits", {"/night/a.fits", "/night/b.fits"});
    EXPECT_NE(Row("b.fits"), b) << "the measured frame has a new row";
    EXPECT_EQ(m_state.SelectedRow(), Row("b.fits"));
    EXPECT_EQ(m_state.SelectedRows(), m_panel.SelectedRows());
    const std::vector<FrameRow*> detached = m_panel.DetachRows({"/night/a.fits", "/night/b.fits"});
    EXPECT_EQ(m_state.SelectedRow(), nullptr);
    EXPECT_TRUE(m_state.SelectedRows().empty());
    // Detached rows belong to the caller, which deletes them. The state has to let go of them
    // before that, or it would keep pointers to freed memory.
    for (FrameRow* row : detached) {
        delete row;
    }
    m_panel.SetSelectedRows({Row("c.fits")});
    m_panel.Clear();
    EXPECT_TRUE(m_state.SelectedRows().empty()) << "a cleared list leaves no row in the state";
}

TEST_F(PanelStateFromTheListTest, TheViewerModeIsTheListsWhenTheListTellsOfIt) {
    bool seenInState = false;
    QObject::connect(&m_panel, &FramesPanel::ViewerModeChanged, [&] { seenInState = m_state.ViewerMode(); });
    m_panel.SetViewerMode(true);
    EXPECT_TRUE(seenInState);
    m_panel.SetViewerMode(false);
    EXPECT_FALSE(m_state.ViewerMode());
}

} // namespace
} // namespace halvorn::app
